// The write-ahead log copied back into the database in the background
// while a connection keeps committing: nothing committed is lost, and the
// log starts again from its beginning instead of growing with the run.
#include "platform/database/wal_checkpointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// Readers that always hold a snapshot of the log (the run's movement
// readers, each employee's read one statement after another) never leave it
// free for a passive checkpoint: the run's commit then checkpoints it whole,
// waiting a moment for them, and the log starts again from its beginning.
// Another program's read that holds the log is not waited for: the commits
// go on, the log grows while it holds it, and starts again once it is done.
TEST(WalCheckpointer, ReadersAlwaysReadingDoNotKeepTheLogGrowingNorDoesAHeldReadStopTheWriter) {
  fixture::Database db;
  platform::Connection run;
  ASSERT_TRUE(run.open(db.path(), platform::Access::ReadWrite).ok());
  ASSERT_TRUE(run.exec("PRAGMA journal_mode = WAL").ok());
  run.setBusyTimeout(std::chrono::minutes(10));  // the run lock's wait: never the rewind's
  auto checkpointer = platform::WalCheckpointer::start(run, db.path());
  ASSERT_NE(checkpointer, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r)
    readers.emplace_back([&] {
      platform::Connection c;
      if (!c.open(db.path(), platform::Access::ReadOnly).ok()) return;
      c.setBusyTimeout(std::chrono::seconds(10));
      platform::Statement q;
      // One short read after another, as an employee's movements are read.
      if (!q.prepare(c, "SELECT length(TEXTO) FROM RRU WHERE ID BETWEEN ?1 AND ?1 + 20").ok()) return;
      while (!stop) {
        q.reset().bind(1, int64_t{reads % 20000});
        while (q.next()) {
        }
        ++reads;
      }
    });

  platform::Statement insert;
  ASSERT_TRUE(insert.prepare(run, "INSERT INTO RRU (TEXTO) VALUES (?1)").ok());
  const std::string line(1400, 'x');
  // `commits` commits of 60 pages each (240 kB); the log's longest length.
  auto write = [&](int commits) {
    long longest = 0;
    for (int commit = 0; commit < commits; ++commit) {
      EXPECT_TRUE(run.exec("BEGIN IMMEDIATE").ok());
      for (int i = 0; i < 170; ++i) EXPECT_TRUE(insert.bindBorrowed(1, line).run().ok());
      EXPECT_TRUE(run.exec("COMMIT").ok());
      longest = std::max(longest, fileSize(db.path() + "-wal"));
    }
    return longest;
  };
  // 72 MB while the readers read: the log starts again from its beginning
  // at 16 MB, or a little later when a reader was slow to let it go (a
  // loaded machine); never does it hold everything.
  EXPECT_LT(write(300), 64L << 20) << "the log started again from its beginning";
  EXPECT_GT(reads.load(), 0);

  // Another program holds a snapshot through 20 MB of commits.
  {
    platform::Connection other;
    ASSERT_TRUE(other.open(db.path(), platform::Access::ReadOnly).ok());
    ASSERT_TRUE(other.exec("BEGIN; SELECT count(*) FROM RRU;").ok());
    const long held = write(85);
    EXPECT_GT(held, 20L << 20) << "the held read kept the log from starting again";
    ASSERT_TRUE(other.exec("COMMIT").ok());
    // Done with it: once the background copy of what it held is done, the
    // log starts again; the next 72 MB do not all go on its end.
    EXPECT_LT(write(300), held + (64L << 20)) << "the log started again once the read was done";
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  insert = platform::Statement();
  checkpointer.reset();
  ASSERT_TRUE(run.close().ok());
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.value("SELECT count(*) FROM RRU"), std::to_string(170 * (300 + 85 + 300)));
}

TEST(WalCheckpointer, NotWithoutAWriteAheadLog) {
  fixture::Database db;
  platform::Connection run;
  ASSERT_TRUE(run.open(db.path(), platform::Access::ReadWrite).ok());
  ASSERT_TRUE(run.exec("PRAGMA journal_mode = DELETE").ok());
  EXPECT_EQ(platform::WalCheckpointer::start(run, db.path()), nullptr);
}

}  // namespace
