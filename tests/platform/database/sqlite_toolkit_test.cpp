// The SQLite toolkit on a database in memory: rows read as text, values
// bound as given, and failures that carry SQLite's own message.
#include "platform/database/sqlite_toolkit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/database/error.h"

namespace {

using ::testing::HasSubstr;

platform::Connection memory() {
  platform::Connection db;
  EXPECT_TRUE(db.open(":memory:", platform::Access::Create).ok());
  EXPECT_TRUE(db.exec("CREATE TABLE t (a, b)").ok());
  return db;
}

TEST(SqliteToolkit, RowsAreTextWithTheCallersNullAndParametersOfEveryKind) {
  platform::Connection db = memory();
  using namespace std::string_literals;
  (void)db.query("INSERT INTO t VALUES (?1, ?2), (?3, ?4)", {"x\0y"s, nullptr, 2.5, int64_t{7}});
  EXPECT_EQ(db.query("SELECT a, b FROM t ORDER BY rowid"), (platform::Rows{{"x\0y"s, "NULL"}, {"2.5", "7"}}));
  EXPECT_EQ(db.query("SELECT b FROM t WHERE a = ?1", {"x\0y"s}, "-"), (platform::Rows{{"-"}}));
  EXPECT_EQ(db.query("SELECT typeof(a), typeof(b) FROM t WHERE rowid = 2"), (platform::Rows{{"real", "integer"}}));
}

TEST(SqliteToolkit, ATextIsBoundAsGivenWithoutItsTrailingBlanksOrWithoutACopy) {
  platform::Connection db = memory();
  platform::Statement insert;
  ASSERT_TRUE(insert.prepare(db, "INSERT INTO t VALUES (?1, ?2)").ok());
  std::string borrowed = "lent  ";
  ASSERT_TRUE(insert.reset().bind(1, "  as given  ").bindTrimmed(2, "E1   ").run().ok());
  ASSERT_TRUE(insert.reset().bind(1, "").bindBorrowed(2, borrowed).run().ok());
  EXPECT_EQ(db.query("SELECT quote(a), quote(b) FROM t ORDER BY rowid"),
            (platform::Rows{{"'  as given  '", "'E1'"}, {"''", "'lent  '"}}));  // an empty text is not NULL
}

TEST(SqliteToolkit, FailuresCarrySQLitesMessage) {
  platform::Connection db = memory();
  const host::Status bad = db.exec("INSERT INTO nowhere VALUES (1)");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.text, "no such table: nowhere");
  try {
    (void)db.query("SELECT x FROM t");
    ADD_FAILURE() << "a bad query was read";
  } catch (const platform::Error& e) {
    EXPECT_EQ(std::string(e.what()), "no such column: x");
  }
  // A connection closed with a statement still open says so, and is closed.
  platform::Statement open;
  ASSERT_TRUE(open.prepare(db, "SELECT 1").ok());
  EXPECT_THAT(db.close().text, HasSubstr("unfinalized statements"));
  EXPECT_FALSE(db.isOpen());

  platform::Connection missing;
  const host::Status opened = missing.open("/nonexistent/folder/db", platform::Access::ReadWrite);
  EXPECT_EQ(opened.text, "unable to open database file");
  EXPECT_FALSE(missing.isOpen());
}

}  // namespace
