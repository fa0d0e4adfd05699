// The texts of `retefuente verificar`'s check of the file for damage: its
// help, the refusals of a file that cannot be checked, the lines of the
// report and its last line.
#pragma once

#include <string>
#include <string_view>

namespace texts {

std::string verificarHelp();
// "retefuente verificar: PATH WHY".
std::string fileCheckRefusal(std::string_view path, std::string_view why);
std::string fileCheckNotThere();
std::string fileCheckNotAFile();
std::string fileCheckNotSqlite();
std::string fileCheckCannotRead(std::string_view why);
std::string fileCheckCannotOpen(std::string_view why);
// A check could not read the database at all.
std::string fileCheckUnreadable(std::string_view check, std::string_view why);
// The names of the two checks: the quick one, the complete one.
std::string fileCheckName(bool complete);
std::string fileCheckHeader(std::string_view path);
std::string fileCheckResult(std::string_view check, size_t found);
// What SQLite's check says, one finding a line.
std::string fileCheckFinding(std::string_view sqliteText);
std::string fileCheckNoDamage();
std::string fileCheckDamaged();

}  // namespace texts
