#include "platform/database/kept_statements.h"

#include "platform/database/error.h"

namespace platform {

void prepareKept(Connection& db, const std::string& path, std::initializer_list<KeptStatement> statements) {
  for (const KeptStatement& k : statements)
    if (const host::Status s = k.statement.prepare(db, k.sql); !s.ok())
      throw Error("the payroll database " + path + " cannot be used: " + s.text + " (in: " + std::string(k.sql) + ")");
}

}  // namespace platform
