// The dialect's placeholders and the names a server URI is shown by.
#include "platform/database/sql_dialect.h"

#include <gtest/gtest.h>

#include "platform/database/database_uri.h"

namespace {

TEST(SqlDialect, NumberedPlaceholdersBecomeTheServersOutsideQuotes) {
  struct Case {
    const char* sql;
    const char* server;
  };
  const Case cases[] = {
      {"SELECT 1 FROM EMP WHERE EMPLEADO = ?1 AND ESTADO = ?2",
       "SELECT 1 FROM EMP WHERE EMPLEADO = $1 AND ESTADO = $2"},
      {"VALUES (?, ?, ?)", "VALUES ($1, $2, $3)"},
      {"WHERE A = ?3 OR B = ? OR C = ?1", "WHERE A = $3 OR B = $4 OR C = $1"},
      {"WHERE T = '?1' AND \"odd?\" = ?1 AND U = 'it''s ?'", "WHERE T = '?1' AND \"odd?\" = $1 AND U = 'it''s ?'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::serverDialect().placeholders(c.sql), c.server) << c.sql;
    EXPECT_EQ(platform::sqliteDialect().placeholders(c.sql), c.sql);
  }
}

TEST(DatabaseUri, AServerIsNamedByItsHostPortAndDatabaseOnly) {
  struct Case {
    const char* word;
    bool server;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://ana:secreto@db.empresa.co:5433/nomina?sslmode=require", true,
       "postgresql://db.empresa.co:5433/nomina"},
      {"postgres://ana@10.0.0.7/nomina", true, "postgresql://10.0.0.7/nomina"},
      {"postgresql:///nomina?host=/run/pg&password=secreto", true, "postgresql:///nomina?host=/run/pg"},
      {"postgresql://[bad", true, "postgresql://..."},
      {"nomina.db", false, "nomina.db"},
      {"PostgreSQL://x/y", false, "PostgreSQL://x/y"},
      {"dbname=nomina host=x", false, "dbname=nomina host=x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::isServerUri(c.word), c.server) << c.word;
    EXPECT_EQ(platform::databaseDisplayName(c.word), c.shown) << c.word;
  }
}

}  // namespace
