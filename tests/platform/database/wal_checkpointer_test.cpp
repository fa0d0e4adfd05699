// The write-ahead log copied back into the database in the background
// while a connection keeps committing: nothing committed is lost, and the
// log starts again from its beginning instead of growing with the run.
#include "platform/database/wal_checkpointer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/fixture.h"

namespace {

long fileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<long>(size);
}

TEST(WalCheckpointer, KeepsTheLogShortAndLosesNothingCommitted) {
  fixture::Database db;
  platform::Connection run;
  ASSERT_TRUE(run.open(db.path(), platform::Access::ReadWrite).ok());
  ASSERT_TRUE(run.exec("PRAGMA journal_mode = WAL").ok());
  auto checkpointer = platform::WalCheckpointer::start(run, db.path());
  ASSERT_NE(checkpointer, nullptr);

  // 150 commits of 60 pages each (36 MB in all): without checkpoints the
  // log would hold all of it; it starts again from its beginning once it
  // holds 16 MB.
  platform::Statement insert;
  ASSERT_TRUE(insert.prepare(run, "INSERT INTO RRU (TEXTO) VALUES (?1)").ok());
  const std::string line(1400, 'x');
  long longest = 0;
  for (int commit = 0; commit < 150; ++commit) {
    ASSERT_TRUE(run.exec("BEGIN IMMEDIATE").ok());
    for (int i = 0; i < 170; ++i) ASSERT_TRUE(insert.bindBorrowed(1, line).run().ok());
    ASSERT_TRUE(run.exec("COMMIT").ok());
    longest = std::max(longest, fileSize(db.path() + "-wal"));
  }
  insert = platform::Statement();
  checkpointer.reset();
  EXPECT_LT(longest, 20L << 20) << "the log started again from its beginning";
  EXPECT_GT(fileSize(db.path()), 30L << 20) << "the pages reached the database itself";
  ASSERT_TRUE(run.close().ok());
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.value("SELECT count(*) FROM RRU"), "25500");
}

TEST(WalCheckpointer, NotWithoutAWriteAheadLog) {
  fixture::Database db;
  platform::Connection run;
  ASSERT_TRUE(run.open(db.path(), platform::Access::ReadWrite).ok());
  ASSERT_TRUE(run.exec("PRAGMA journal_mode = DELETE").ok());
  EXPECT_EQ(platform::WalCheckpointer::start(run, db.path()), nullptr);
}

}  // namespace
