/*
 * Gives the schema functions empty bodies, so calling them changes nothing.
 */
#include "platform/schema.h"

namespace platform {
void createSchema(sqlite3*) {}
void checkSchema(sqlite3*, const std::string&) {}
void dropIndexes(sqlite3*) {}
void createIndexes(sqlite3*) {}
}  // namespace platform
