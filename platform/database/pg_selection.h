// The employee selection on a PostgreSQL server: the two fixed conditions
// and the user's filter (pg_selection_filter.h), run so that the filter can
// only narrow them and only read.
//
// It runs on a connection of its own, closed when the rows are read, in a
// READ ONLY transaction that is rolled back, with the statement, lock and
// idle limits of the server set to `limit` and a deadline of the program's
// own (limit and a few seconds) that cancels it. The query is prepared
// first, which runs nothing; the server's rewritten tree of it (views
// expanded, every function and operator resolved) is read
// (pg_selection_tree.h) and the query refused, before it runs, when it is a
// compound, locks rows, is not a plain SELECT, calls a function that is
// volatile, is not the server's own (outside pg_catalog), assigns a
// transaction number or runs SQL of its own (the *_to_xml family), reads
// a relation that is not a table or a view, or converts a value to a
// domain (whose CHECK constraints would run unseen). Every row is then
// checked again against the two fixed conditions (a row outside them is
// left out and counted among the problems): no text of the filter can
// widen the selection.
//
// The rows come in FILA order (the order of the rows in EMP, as SQLite
// gives them), read whole as the SQLite selection reads each employee's
// row: damaged values read as 0 or as no date, named in `problems`. A row
// without a code is left out and counted; a code longer than EMP:EMPLEADO's
// 20 characters, or held by more than one row, is kept with the reason it
// is not calculated.
//
// Not Selected: `status` holds why, in the words the run's stop message
// shows (text: the refusal, the server's error or the time limit in the
// SQLite selection's words; driverText: the server's own text), and there
// are no rows. Never throws.
//
// Requires PostgreSQL 14 or later (client_connection_check_interval). The
// server also writes each tree to its own log (a LOG message of some 3 kB
// per selection), which a role that is no superuser cannot prevent.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "host/host.h"
#include "platform/database/pg_selection_rows.h"
#include "platform/database/problem_log.h"

namespace platform {

enum class ServerSelectionEnd {
  Selected,
  Refused,   // refused before it ran (the filter's text or its tree)
  Failed,    // no connection, the server refused it, or EMP is not as expected
  TimedOut,  // the limit was reached
};

struct ServerSelection {
  ServerSelectionEnd end = ServerSelectionEnd::Failed;
  host::Status status;   // ok when Selected
  ServerRows employees;  // in FILA order (pg_selection_rows.h)
};

// Selects the employees of the company on the server `conninfo` (a
// connection string or postgresql:// URI, never shown: messages name its
// host and database) with `filter` (blank: every employee the fixed
// conditions take), in `limit`.
ServerSelection selectEmployeesOnServer(const std::string& conninfo, std::string_view filter,
                                        std::chrono::milliseconds limit, ProblemLog& problems);

// The same with a whole query (the employee query as the host is given it,
// its filter already in place): the filter's own reading is not made, only
// the text's length and NUL bytes are looked at before it is sent, and
// every check of the server and of the rows applies.
ServerSelection selectWithQueryOnServer(const std::string& conninfo, std::string_view query,
                                        std::chrono::milliseconds limit, ProblemLog& problems);

}  // namespace platform
