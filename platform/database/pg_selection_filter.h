// The user's filter read as PostgreSQL's lexer reads it, for the employee
// query on a server.
//
// The filter goes into the query in brackets after the two fixed
// conditions. As on SQLite (cycle/employee_filter.h), a bracket that closes
// one the filter did not open, or one left open, is refused in words, and
// so is anything after a semicolon (a second statement); blanks, comments
// and semicolons after the last token are left out of the query. The
// server's lexer differs from SQLite's: '...' strings without backslash
// escapes (the selection sets standard_conforming_strings), E'...' strings
// with them, $tag$...$tag$ strings, nested /* */ comments, and no [...] or
// `...` names. A text this reading takes wrongly can only reach the server
// shortened or be refused: what the server does with it is checked there
// (pg_selection.h), so that no reading of the text widens the selection.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ServerFilter {
  std::string_view condition;  // from the start to the end of the last token
  std::string refusal;         // empty, or why the text cannot be one condition
};

// Reads a filter (not blank). Never fails: a filter that cannot be one
// condition has `refusal` set.
ServerFilter readServerFilter(std::string_view filter);

// The employee query for `filter`: the two fixed conditions and, unless the
// filter is blank, the filter's condition in brackets on a line of its own.
// Requires a filter that readServerFilter does not refuse.
std::string serverEmployeeQuery(std::string_view filter);

}  // namespace platform
