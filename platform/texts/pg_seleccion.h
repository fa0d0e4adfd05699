// The texts of the employee selection on a PostgreSQL server: why a filter
// is refused before it runs (its text, or what the server says the query
// would do), why the selection could not be made, and the rows it leaves
// out. The time limit and the refusals the SQLite selection shares are
// said in its words (database.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// The filter's text, read before it is sent (`at`: a character, from 1).
std::string serverFilterAfterSemicolon(size_t at);
std::string serverFilterClosesBracket(size_t at);
std::string serverFilterLeavesBracketOpen(size_t at);
std::string serverFilterNoCondition();
// The driver's text of a filter refused before it was sent.
std::string serverFilterNotSent();

// What the server's tree of the query shows.
std::string serverQueryCompound();
std::string serverQueryLocksRows();
std::string serverQueryWrites();
std::string serverQueryTreeNotSeen();
// A function or a relation the query may not use, and why.
enum class ServerRefusal { Volatile, OutsideCatalog, AssignsTransaction, RunsQueries, NotATable, Domain };
struct ServerRefused {
  std::string name;  // "pg_sleep(double precision)", "rru_id_seq"
  ServerRefusal why;
  std::string detail;  // the schema (OutsideCatalog) or the relation's kind letter (NotATable)
};
std::string serverQueryRefuses(const std::vector<ServerRefused>& refused);
// The driver's text of a query the tree check refused.
std::string serverTreeRefused();

// The selection could not be made.
std::string serverPlace(std::string_view host, std::string_view database);
std::string serverConninfoInvalid();
std::string serverNoConnection(std::string_view place, std::string_view why);
std::string selectionConnectionLost(std::string_view place, std::string_view why);
std::string serverNoColumn(std::string_view place, std::string_view column);
std::string serverColumnType(std::string_view place, std::string_view column, std::string_view type);
// The server's own error: "PostgreSQL SQLSTATE".
std::string serverDriverText(std::string_view sqlstate);
std::string serverDeadlineDriverText();

// A date the host's calendar cannot hold, as badDate shows it.
std::string serverDateOutside(bool later, bool infinite);

// Rows of the answer left out.
std::string serverRowsOutsideSelection(int64_t rows);

}  // namespace texts
