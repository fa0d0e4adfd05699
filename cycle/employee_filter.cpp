// The brackets of the user's filter, counted as SQLite's tokenizer sees
// them. Its rules, as far as brackets and the end of the filter go:
// - '...', "..." and `...` run to the next quote of their kind, a doubled
//   quote being one quote inside; [...] runs to the next ']'; a text left
//   open runs to the end (the database then refuses it);
// - "--" runs to the end of the line, "/*" to the next "*/" or the end;
// - blanks are space, tab, line feed, form feed and carriage return.
// A variable such as $a(x) holds its brackets inside one token for SQLite,
// and here they count: a filter balanced here either is balanced for SQLite
// too, or has more closing than opening brackets there, which no statement
// has (the database refuses it), so that the count errs only to the safe
// side.
#include "cycle/employee_filter.h"

#include "host/sql_text.h"

namespace srfsm {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The end of the quoted text that starts at `at` (just after its closing
// quote, or the end of the filter).
size_t quotedEnd(std::string_view f, size_t at) {
  const char quote = f[at] == '[' ? ']' : f[at];
  for (size_t i = at + 1; i < f.size(); ++i) {
    if (f[i] != quote) continue;
    if (quote != ']' && i + 1 < f.size() && f[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return f.size();
}

// "en el carácter N" of the filter, counting from 1.
std::string where(std::string_view f, size_t at) {
  return "en el carácter " + std::to_string(host::sqlTextLength(f.substr(0, at)) + 1);
}

}  // namespace

EmployeeFilter readEmployeeFilter(std::string_view f) {
  EmployeeFilter out;
  auto refused = [&](std::string why) {
    out.refusal = "consulta rechazada: " + std::move(why);
    return out;
  };
  constexpr size_t kNone = std::string_view::npos;
  size_t depth = 0;
  size_t firstOpen = 0;      // the outermost bracket open
  size_t semicolon = kNone;  // the first one
  size_t end = 0;            // just after the last token
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    const char next = i + 1 < f.size() ? f[i + 1] : '\0';
    if (c == '-' && next == '-') {
      const size_t line = f.find('\n', i + 2);
      i = line == kNone ? f.size() : line + 1;
      continue;
    }
    if (c == '/' && next == '*') {
      const size_t close = f.find("*/", i + 2);
      i = close == kNone ? f.size() : close + 2;
      continue;
    }
    if (isBlank(c) || c == ';') {
      if (c == ';' && semicolon == kNone) semicolon = i;
      ++i;
      continue;
    }
    // A token. After a semicolon it would be a syntax error in the
    // brackets; it is said here in words.
    if (semicolon != kNone)
      return refused("el filtro sigue después del punto y coma " + where(f, semicolon) +
                     "; el filtro es una sola condición, sin otra instrucción");
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      i = end = quotedEnd(f, i);
      continue;
    }
    if (c == '(' && depth++ == 0) firstOpen = i;
    if (c == ')' && depth == 0)
      return refused("el filtro cierra " + where(f, i) +
                     " un paréntesis que no abrió; el filtro es una sola condición, que solo restringe la "
                     "selección de empleados");
    if (c == ')') --depth;
    i = end = i + 1;
  }
  if (depth > 0) return refused("el filtro deja sin cerrar el paréntesis que abre " + where(f, firstOpen));
  if (end == 0) return refused("el filtro no tiene ninguna condición");
  out.condition = f.substr(0, end);
  out.tail = f.substr(end);
  return out;
}

}  // namespace srfsm
