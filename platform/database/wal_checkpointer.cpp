#include "platform/database/wal_checkpointer.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/database/sqlite_toolkit.h"

namespace platform {
namespace {

// The log's length, in pages, from which a checkpoint is made in the
// background (SQLite's own default for its checkpoints at commit).
constexpr int kCheckpointPages = 1000;
// The length from which the run's commit checkpoints too, and has the log
// start again from its beginning: a log that only grows (the movement
// readers always hold a snapshot of it, so a passive checkpoint never
// finds it free) costs every later commit and read more, and a recorded
// run writes three times the log of one unrecorded. The checkpoint copies
// what the background one has not (little) and waits for the readers to
// finish the statements they are in (microseconds).
constexpr int kRewindPages = 4 * kCheckpointPages;

// How long the run waits for those readers: long enough for the run's own,
// never long for another user's read that holds the log (a query in another
// program): the checkpoint then copies what it can, as a passive one, and
// the log goes on growing until the next try.
constexpr int kRewindWaitTries = 10;
constexpr auto kRewindPause = std::chrono::microseconds(200);

struct RewindWait {
  bool waited = false;
};

int rewindBusy(void* arg, int tries) {
  static_cast<RewindWait*>(arg)->waited = true;
  if (tries >= kRewindWaitTries) return 0;
  std::this_thread::sleep_for(kRewindPause);
  return 1;
}

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(Connection& run, const std::string& path) {
  // Only through the system's own file layer, whose locks keep two
  // connections of one process apart; any other layer keeps SQLite's
  // checkpoints at commit.
  const sqlite3_vfs* standard = sqlite3_vfs_find(nullptr);
  if (!standard || std::strcmp(standard->zName, "unix") != 0 || !keepsWriteAheadLog(run)) return nullptr;
  Connection own;
  if (!own.open(path, Access::ReadWrite).ok() || !keepsWriteAheadLog(own)) return nullptr;
  try {
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(run, std::move(own)));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

WalCheckpointer::WalCheckpointer(Connection& run, Connection own)
    : run_(run), own_(std::move(own)), thread_([this] { checkpoints(); }) {
  sqlite3_wal_hook(run_.raw(), walGrew, this);  // in place of SQLite's checkpoint at commit
}

WalCheckpointer::~WalCheckpointer() {
  sqlite3_wal_autocheckpoint(run_.raw(), kCheckpointPages);  // SQLite's own again
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  due_.notify_one();
  thread_.join();
  (void)own_.close();
}

// After each commit of the run: the log holds `frames` pages.
int WalCheckpointer::walGrew(void* self, sqlite3* db, const char*, int frames) {
  auto* c = static_cast<WalCheckpointer*>(self);
  // A log that started again from its beginning is shorter than it was.
  if (frames < c->askedAt_) c->askedAt_ = 0;
  if (frames < c->rewoundAt_) c->rewoundAt_ = 0;
  if (frames >= kRewindPages && frames - c->rewoundAt_ >= kRewindPages) {
    // The run's own wait for locks (the run lock's) is set again after.
    RewindWait wait;
    sqlite3_busy_handler(db, rewindBusy, &wait);
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    c->run_.setBusyTimeout(c->run_.busyTimeout());
    // Done: tried again once the log has grown as much again. A reader held
    // the log past the wait: tried again a little later. Busy without
    // waiting (the background checkpoint is at work): at the next commit.
    if (rc == SQLITE_OK)
      c->rewoundAt_ = frames;
    else if (wait.waited)
      c->rewoundAt_ = frames - kRewindPages + kCheckpointPages;
    return SQLITE_OK;
  }
  if (frames - c->askedAt_ < kCheckpointPages) return SQLITE_OK;
  c->askedAt_ = frames;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(c->mutex_);
    wake = !c->checkpointDue_;
    c->checkpointDue_ = true;
  }
  if (wake) c->due_.notify_one();
  return SQLITE_OK;
}

void WalCheckpointer::checkpoints() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      due_.wait(lock, [this] { return stop_ || checkpointDue_; });
      if (stop_) return;
      checkpointDue_ = false;
    }
    // A failure leaves the log as it is, whole; the next one tries again.
    (void)sqlite3_wal_checkpoint_v2(own_.raw(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
}

}  // namespace platform
