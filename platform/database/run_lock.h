// One run at a time per database file: the run lock, an flock on a file
// named from the database file's device and inode,
// "retefuente-DEV-INODE.run.lock", in the folder that holds it (links
// resolved), so that every name of the file in that folder (a symbolic
// link, a path through "..", a folder reached through a link or a bind
// mount) meets the same lock; never on the database file itself: closing
// another descriptor of that file would drop SQLite's own locks. Two runs,
// in two processes or on two threads, therefore never interleave their
// employees' writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform {

class RunLock {
 public:
  // The lock of the database file at `databasePath`, whose device and inode
  // are `device` and `inode`; not taken yet.
  RunLock(std::string databasePath, dev_t device, ino_t inode);
  ~RunLock() { release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock, waiting up to `wait` for the run that holds it; nothing
  // when it is held already. The file is created when missing; a file that
  // the run holding it removed while this one waited is opened afresh.
  // Throws Error "another run of retefuente is in progress on DB (...); try
  // again when it ends" when the wait ends first, or when the lock's file
  // cannot be made.
  void take(std::chrono::milliseconds wait);
  // Removes the lock's file while it is held, then lets it go: a run that
  // waits on the removed file sees that it is gone and opens a new one.
  void release();
  const std::string& file() const { return file_; }

 private:
  std::string databasePath_;
  std::string file_;
  int fd_ = -1;
};

// The run lock's file of the database file at `path`: "retefuente-DEV-INODE.run.lock"
// in the folder that holds the file, links resolved; empty when the file
// cannot be found.
std::string runLockPathOf(const std::string& path);

}  // namespace platform
