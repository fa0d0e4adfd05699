/*
 * Prepares the statements in the order given; the first failure throws, leaving later ones
 * untouched and earlier ones prepared.
 */
#include "platform/database/kept_statements.h"

#include "platform/database/error.h"
#include "platform/texts/database.h"

namespace platform {

void prepareKept(Connection& db, const std::string& path, std::initializer_list<KeptStatement> statements) {
  for (const KeptStatement& k : statements)
    if (const host::Status s = k.statement.prepare(db, k.sql); !s.ok())
      throw Error(texts::dbCannotUse(path, s.text, k.sql));
}

}  // namespace platform
