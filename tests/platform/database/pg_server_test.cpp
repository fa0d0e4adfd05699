// The test server itself: a scratch database per test, reached by its URI,
// gone at the end; the collation the payroll texts need is there.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pg_server.h"

namespace {

TEST(TestServer, AScratchDatabaseIsReachableAndGoesAtTheEnd) {
  SKIP_WITHOUT_SERVER();
  std::string name;
  {
    const fixture::ScratchServerDatabase db;
    name = db.name();
    EXPECT_EQ(db.value("SELECT current_database()"), name);
    // Texts compared without their trailing blanks, in byte order: bpchar
    // with the C collation, as the payroll's TEXT COLLATE RTRIM.
    db.exec("CREATE TABLE t (k bpchar COLLATE \"C\" PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES ('E1  '), ('a'), ('A')");
    EXPECT_EQ(db.value("SELECT k FROM t WHERE k = 'E1'"), "E1  ");
    // Byte order, not the server's Spanish: upper case before lower case.
    EXPECT_EQ(db.value("SELECT k FROM t ORDER BY k LIMIT 1"), "A");
    EXPECT_EQ(db.value("SELECT k FROM t ORDER BY k DESC LIMIT 1"), "a");
  }
  const fixture::ScratchServerDatabase other;
  EXPECT_EQ(other.value("SELECT count(*) FROM pg_database WHERE datname = '" + name + "'"), "0");
}

}  // namespace
