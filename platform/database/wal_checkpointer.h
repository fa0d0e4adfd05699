// Copies the write-ahead log of a payroll database back into the database
// on a connection and a thread of its own while a run writes, in place of
// the copies SQLite would make inside the run's commits: a traced run
// writes some 5 kB of trace an employee, and the copy of it (read back from
// the log, written into the database, both flushed to disk) then no longer
// holds up the calculation.
//
// The copy is SQLite's passive checkpoint: it never waits for the run nor
// blocks it, and it copies only what is committed; what it leaves, the next
// checkpoint (or the last connection that closes the database) copies.
// Nothing is lost when it fails: the log keeps every committed page. Each
// time the log has grown by some 16 MB the run's own commit checkpoints it
// whole, waiting a moment for the readers, so that the log starts again
// from its beginning instead of growing for the whole run.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/database/sqlite_toolkit.h"

namespace platform {

class WalCheckpointer {
 public:
  // Takes over the checkpoints of `run` (a connection to the database at
  // `path` in write-ahead-log mode, through the system's own file layer);
  // nullptr when that cannot be done, and SQLite goes on checkpointing at
  // commit as before.
  static std::unique_ptr<WalCheckpointer> start(Connection& run, const std::string& path);
  // Waits for a checkpoint under way, and gives the checkpoints back to the
  // run's connection.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

 private:
  WalCheckpointer(Connection& run, Connection own);
  static int walGrew(void* self, sqlite3* db, const char*, int frames);
  void checkpoints();

  Connection& run_;
  Connection own_;
  std::mutex mutex_;
  std::condition_variable due_;
  bool checkpointDue_ = false;
  bool stop_ = false;
  // The log's length when a checkpoint was last asked for, in the
  // background and at the run's commit (read and written by walGrew alone,
  // on the run's thread). A checkpoint is asked for each time the log has
  // grown by so much again, not after every commit once it is that long
  // (while a reader holds it, it cannot start again from its beginning).
  int askedAt_ = 0, rewoundAt_ = 0;
  std::thread thread_;
};

}  // namespace platform
