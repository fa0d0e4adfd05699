// The texts of a payroll database on a PostgreSQL server: the connection
// and the server's refusals (the server's own message quoted), the schema
// made on it, the commands not yet built for it, and `retefuente copiar`.
// A database is named by host and name only, never by its whole URI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// ---- The connection and the server's answers.
std::string serverCannotConnect(std::string_view name, std::string_view why);
std::string serverConnectionLost(std::string_view name, std::string_view why);
std::string serverRefused(std::string_view name, std::string_view why);
std::string serverNotConnected();

// ---- The schema on a server.
std::string serverTablesNotCreated(std::string_view name, std::string_view why);
// `tables`: the payroll tables already there, separated by commas.
std::string serverHasPayrollTables(std::string_view name, std::string_view tables);
std::string serverNotPayroll(std::string_view name, std::string_view why);

// ---- Commands.
// What verificar cannot check on a server: its files are the server's.
std::string verifyFilesAreTheServers();

// ---- retefuente copiar.
std::string copyHelp();
std::string copySameDatabase();
std::string copyDestinationHasData(std::string_view name, std::string_view tables);
// A value of the origin that the destination's column cannot hold.
std::string copyValueRefused(std::string_view table, int64_t row, std::string_view column, std::string_view value,
                             std::string_view why);
std::string copyRowRefused(std::string_view table, int64_t row, std::string_view why);
std::string copyDone(std::string_view origin, std::string_view destination, int64_t tables, int64_t rows);

}  // namespace texts
