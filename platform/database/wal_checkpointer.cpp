#include "platform/database/wal_checkpointer.h"

#include <cstring>
#include <system_error>

#include "platform/database/sqlite_toolkit.h"

namespace platform {
namespace {

// The log's length, in pages, from which a checkpoint is made in the
// background (SQLite's own default for its checkpoints at commit).
constexpr int kCheckpointPages = 1000;
// The length from which the run's commit checkpoints too, as SQLite would:
// the log starts again from its beginning only once a checkpoint has copied
// all of it before the run's next transaction, which a checkpoint in the
// background, behind a run that keeps writing, never does by itself. That
// one has little left to copy.
constexpr int kRewindPages = 4 * kCheckpointPages;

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
    // As SQLite's own checkpoint at commit; busy (the background one is at
    // work) it is left for the next commit.
    if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
      c->rewoundAt_ = frames;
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
