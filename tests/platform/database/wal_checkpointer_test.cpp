// The write-ahead log copied back into the database in the background
// while a connection keeps committing: nothing committed is lost, and the
// log starts again from its beginning instead of growing with the run.
#include "platform/database/wal_checkpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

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
  sqlite3* run = nullptr;
  ASSERT_EQ(sqlite3_open(db.path().c_str(), &run), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(run, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
  auto checkpointer = platform::WalCheckpointer::start(run, db.path());
  ASSERT_NE(checkpointer, nullptr);

  // 150 commits of 60 pages each (36 MB in all): without checkpoints the
  // log would hold all of it; it starts again from its beginning once it
  // holds 16 MB.
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(run, "INSERT INTO RRU (TEXTO) VALUES (?1)", -1, &insert, nullptr), SQLITE_OK);
  const std::string line(1400, 'x');
  long longest = 0;
  for (int commit = 0; commit < 150; ++commit) {
    ASSERT_EQ(sqlite3_exec(run, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 170; ++i) {
      sqlite3_bind_text(insert, 1, line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    ASSERT_EQ(sqlite3_exec(run, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    longest = std::max(longest, fileSize(db.path() + "-wal"));
  }
  sqlite3_finalize(insert);
  checkpointer.reset();
  EXPECT_LT(longest, 20L << 20) << "the log started again from its beginning";
  EXPECT_GT(fileSize(db.path()), 30L << 20) << "the pages reached the database itself";
  sqlite3_close(run);
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.value("SELECT count(*) FROM RRU"), "25500");
}

TEST(WalCheckpointer, NotWithoutAWriteAheadLog) {
  fixture::Database db;
  sqlite3* run = nullptr;
  ASSERT_EQ(sqlite3_open(db.path().c_str(), &run), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(run, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(platform::WalCheckpointer::start(run, db.path()), nullptr);
  sqlite3_close(run);
}

}  // namespace
