// The texts of the payroll database files as the commands handle them: an
// existing one opened (import, traza) and a new one built and put in place
// (init, demo).
#pragma once

#include <string>
#include <string_view>

namespace texts {

// `prefix` is the command's start of a message (commandPrefix).
std::string databaseError(std::string_view prefix, std::string_view why);
std::string databaseNotClosed(std::string_view why);
std::string databaseNoSuchFile(std::string_view path);
std::string databaseNotAFile(std::string_view path);
std::string databaseNotPayroll(std::string_view path, std::string_view why);
std::string databaseCannotOpen(std::string_view path, std::string_view why);
std::string newDatabaseIsFolder(std::string_view path);
std::string newDatabaseFolderMissing(std::string_view folder, std::string_view path);
std::string newDatabaseExists(std::string_view path);
std::string newDatabaseCannotCreate(std::string_view file, std::string_view why);
std::string newDatabaseNotInPlace(std::string_view path, std::string_view why);

}  // namespace texts
