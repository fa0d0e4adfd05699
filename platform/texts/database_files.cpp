/*
 * Builds the Spanish messages for opening, closing and creating payroll database files. Callers
 * pass paths and reasons as views and get back a string that owns its text; nothing is checked or
 * printed here. databaseError begins with the prefix it is handed, while the other messages call
 * commandPrefix themselves. Views become std::string before joining because + does not take a
 * string_view before C++26.
 */
#include "platform/texts/database_files.h"

#include "platform/texts/texts.h"

namespace texts {

namespace {
// Begins with a space because databaseNoSuchFile joins it straight after "no existe".
const char* const kCreateOne = " (cree una con retefuente init BD o retefuente demo BD)";
}  // namespace

// The prefix is joined as given, so it must bring its own colon and space.
std::string databaseError(std::string_view prefix, std::string_view why) {
  return std::string(prefix) + "error de la base de datos (SQLite: " + std::string(why) + ")";
}

std::string databaseNotClosed(std::string_view why) {
  return commandPrefix("") + "la base de datos no se pudo cerrar (SQLite: " + std::string(why) + ")";
}

std::string databaseNoSuchFile(std::string_view path) {
  return commandPrefix("") + std::string(path) + ": esa base de datos de nómina no existe" + kCreateOne;
}

std::string databaseNotAFile(std::string_view path) {
  return commandPrefix("") + std::string(path) + " no es un archivo de base de datos de nómina";
}

std::string databaseNotPayroll(std::string_view path, std::string_view why) {
  return commandPrefix("") + std::string(path) + " no es una base de datos de nómina (SQLite: " + std::string(why) +
         ")";
}

std::string databaseCannotOpen(std::string_view path, std::string_view why) {
  return commandPrefix("") + "no se puede abrir la base de datos de nómina " + std::string(path) + " (" +
         std::string(why) + ")";
}

std::string newDatabaseIsFolder(std::string_view path) {
  return commandPrefix("") + std::string(path) + " es una carpeta; dé el nombre de un archivo de base de datos";
}

// Both arguments are views, so a swapped call still compiles: the missing folder comes first, then
// the whole path that the user gave.
std::string newDatabaseFolderMissing(std::string_view folder, std::string_view path) {
  return commandPrefix("") + "la carpeta " + std::string(folder) + " de " + std::string(path) + " no existe";
}

// The wording asserts that the file has content, so it does not fit an existing empty one.
std::string newDatabaseExists(std::string_view path) {
  return commandPrefix("") + std::string(path) + " ya existe y no está vacío; dé --forzar para reemplazarlo";
}

std::string newDatabaseCannotCreate(std::string_view file, std::string_view why) {
  return commandPrefix("") + "no se puede crear " + std::string(file) + ": " + std::string(why);
}

std::string newDatabaseNotInPlace(std::string_view path, std::string_view why) {
  return commandPrefix("") + "la base de datos nueva no se pudo poner en lugar de " + std::string(path) + ": " +
         std::string(why);
}

}  // namespace texts
