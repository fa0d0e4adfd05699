// The payroll database a command's word names, for the command's toolkit
// (platform/database/sql_session.h): a server's, named by a postgresql://
// URI (platform/database/database_uri.h), or a file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/sql_session.h"

namespace app {

// A server's database connected as `retefuente COMMAND` and its layout
// checked, or a file opened as openPayrollDatabase() opens it (app/database.h).
// Throws Refused naming the database and what is wrong with it.
std::unique_ptr<platform::SqlSession> openSession(const std::string& word, std::string_view command);

// Ends the session's transaction without keeping anything; a failure to
// do so is no news (nothing was committed, and the transaction ends with
// the connection).
void rollbackQuietly(platform::SqlSession& db);

// A server's database made anew by `command` (init, demo), in one
// transaction: refused (Refused, nothing written) when it holds payroll
// tables already unless `replace` drops them first; then the schema, the
// reference data and what `fill` adds. After the commit the server gathers
// the statistics of the reference data's tables and of `loaded`.
void makeServerDatabase(const std::string& uri, std::string_view command, bool replace,
                        const std::function<void(platform::SqlSession&)>& fill = {},
                        const std::vector<std::string>& loaded = {});

}  // namespace app
