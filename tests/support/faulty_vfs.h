// A storage that fails on purpose: an SQLite VFS wrapped around the
// default one, which from a chosen moment refuses writes as a full disk
// (SQLITE_FULL) or a read-only file (SQLITE_READONLY) would, or cannot make
// the shared memory of a write-ahead log, as the system's own layer fails
// on a full disk (SQLITE_IOERR_SHMSIZE, the system's error ENOSPC).
//
//   fixture::FaultyStorage storage;        // becomes the default VFS
//   storage.failWritesAfter(20, SQLITE_FULL);
//   ... open and run ...; storage.failures() tells how many writes were refused
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace fixture {

class FaultyStorage {
 public:
  FaultyStorage();   // registers the VFS "faulty" as the default
  ~FaultyStorage();  // restores the previous default
  // After `okWrites` more successful writes, every write fails with `code`.
  void failWritesAfter(long okWrites, int code);
  void heal();
  // Every map of a write-ahead log's shared memory fails as on a full disk.
  void failSharedMemoryAsAFullDisk(bool on) { shmFull_ = on; }
  bool sharedMemoryFull() const { return shmFull_.load(); }
  long failures() const { return failures_.load(); }
  long writes() const { return writes_.load(); }

  // Used by the VFS's file methods.
  int onWrite();

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* previous_ = nullptr;
  std::atomic<long> remaining_{-1};  // -1: never fail
  std::atomic<int> code_{SQLITE_FULL};
  std::atomic<long> failures_{0};
  std::atomic<long> writes_{0};
  std::atomic<bool> shmFull_{false};
};

}  // namespace fixture
