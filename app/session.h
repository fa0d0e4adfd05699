// The payroll database a command's word names, for the command's toolkit
// (platform/database/sql_session.h): a server's, named by a postgresql://
// URI (platform/database/database_uri.h), or a file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

// Refuses, writing nothing, a command not yet built for a server when
// `word` names one.
void refuseServer(const std::string& word, std::string_view command);

}  // namespace app
