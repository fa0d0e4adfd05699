// The user's filter (GLO:FILTRADO) as one condition of the employee query.
//
// The filter goes into the query as text, in brackets after the two fixed
// conditions: " AND (" condition ")", so that it can only narrow them.
// Brackets alone do not keep it there: "1=1) OR (1=1" closes them and
// selects every employee, "1=1) UNION ALL SELECT * FROM EMP WHERE (1=1"
// adds a select of its own. So the filter is read as SQLite's tokenizer
// reads it (a bracket inside a string literal, a quoted name or a comment
// is no bracket) and refused when a bracket closes one that the filter did
// not open, or one is left open. Inside brackets that the filter keeps
// balanced, its text can only be an expression: a compound select, a second
// statement or another clause of the query is a syntax error there, which
// the database refuses.
//
// Blanks, comments and semicolons after the filter's last token (a filter
// written "EMP.EMPLEADO = 'E1'; -- uno") stay after the closing bracket,
// where they were at the end of the query before: a comment would
// otherwise hide the bracket. Anything after a semicolon (a second
// statement) is refused in words, as it would be a syntax error in the
// brackets.
#pragma once

#include <string>
#include <string_view>

namespace srfsm {

struct EmployeeFilter {
  std::string_view condition;  // from the start to the end of the last token
  std::string_view tail;       // the blanks, comments and semicolons after it
  std::string refusal;         // empty, or why the text cannot be one condition
};

// Reads a filter without trailing blanks, not empty. Never fails: a filter
// that cannot be one condition has `refusal` set.
EmployeeFilter readEmployeeFilter(std::string_view filter);

}  // namespace srfsm
