// The lexer's rules, as far as brackets and the end of the filter go:
// - '...' and "..." run to the next quote of their kind, a doubled quote
//   being one quote inside; E'...' (a lone E or e just before the quote)
//   also takes a backslash as escaping the next character;
// - $tag$ ... $tag$, the tag empty or a name, runs to the same tag again;
//   a $ inside a name is part of the name, and $1 is a parameter;
// - "--" runs to the end of the line, "/*" to its own "*/", counting the
//   comments opened inside it;
// - a text or comment left open runs to the end (the server refuses it);
// - blanks are space, tab, line feed, carriage return and form feed.
#include "platform/database/pg_selection_filter.h"

#include "host/fixed_text.h"
#include "host/sql_text.h"
#include "platform/texts/pg_seleccion.h"

namespace platform {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool startsName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool continuesName(char c) { return startsName(c) || (c >= '0' && c <= '9') || c == '$'; }

// The end of the quoted text whose opening quote is at `at` (just after its
// closing quote, or the end of the filter).
size_t quotedEnd(std::string_view f, size_t at, bool backslashEscapes) {
  const char quote = f[at];
  for (size_t i = at + 1; i < f.size(); ++i) {
    if (backslashEscapes && f[i] == '\\') {
      ++i;
      continue;
    }
    if (f[i] != quote) continue;
    if (i + 1 < f.size() && f[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return f.size();
}

// The tag "$name$" or "$$" that starts at `at`, or empty when the $ there
// starts no dollar-quoted text.
std::string_view dollarTag(std::string_view f, size_t at) {
  size_t i = at + 1;
  if (i < f.size() && startsName(f[i]))
    while (i < f.size() && continuesName(f[i]) && f[i] != '$') ++i;
  if (i < f.size() && f[i] == '$') return f.substr(at, i + 1 - at);
  return {};
}

// The end of the block comment that starts at `at`.
size_t commentEnd(std::string_view f, size_t at) {
  size_t depth = 0;
  for (size_t i = at; i + 1 < f.size(); ++i) {
    if (f[i] == '/' && f[i + 1] == '*') {
      ++depth;
      ++i;
    } else if (f[i] == '*' && f[i + 1] == '/') {
      ++i;
      if (--depth == 0) return i + 1;
    }
  }
  return f.size();
}

size_t characterAt(std::string_view f, size_t at) { return host::sqlTextLength(f.substr(0, at)) + 1; }

}  // namespace

ServerFilter readServerFilter(std::string_view f) {
  ServerFilter out;
  size_t depth = 0;
  size_t firstOpen = 0;
  size_t semicolon = kNone;
  size_t end = 0;
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    const char next = i + 1 < f.size() ? f[i + 1] : '\0';
    if (c == '-' && next == '-') {
      const size_t line = f.find_first_of("\n\r", i + 2);
      i = line == kNone ? f.size() : line + 1;
      continue;
    }
    if (c == '/' && next == '*') {
      i = commentEnd(f, i);
      continue;
    }
    if (isBlank(c) || c == ';') {
      if (c == ';' && semicolon == kNone) semicolon = i;
      ++i;
      continue;
    }
    if (semicolon != kNone) {
      out.refusal = texts::serverFilterAfterSemicolon(characterAt(f, semicolon));
      return out;
    }
    if (startsName(c)) {
      size_t j = i + 1;
      while (j < f.size() && continuesName(f[j])) ++j;
      if (j == i + 1 && (c == 'e' || c == 'E') && j < f.size() && f[j] == '\'') j = quotedEnd(f, j, true);
      i = end = j;
      continue;
    }
    if (c == '\'' || c == '"') {
      i = end = quotedEnd(f, i, false);
      continue;
    }
    if (c == '$') {
      if (const std::string_view tag = dollarTag(f, i); !tag.empty()) {
        const size_t close = f.find(tag, i + tag.size());
        i = end = close == kNone ? f.size() : close + tag.size();
        continue;
      }
    }
    if (c == '(' && depth++ == 0) firstOpen = i;
    if (c == ')' && depth == 0) {
      out.refusal = texts::serverFilterClosesBracket(characterAt(f, i));
      return out;
    }
    if (c == ')') --depth;
    i = end = i + 1;
  }
  if (depth > 0)
    out.refusal = texts::serverFilterLeavesBracketOpen(characterAt(f, firstOpen));
  else if (end == 0)
    out.refusal = texts::serverFilterNoCondition();
  else
    out.condition = f.substr(0, end);
  return out;
}

std::string serverEmployeeQuery(std::string_view filter) {
  std::string sql = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
  if (host::rtrim(filter).empty()) return sql;
  return sql + " AND (" + std::string(readServerFilter(filter).condition) + "\n)";
}

}  // namespace platform
