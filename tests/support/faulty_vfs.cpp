/*
 * Registers an SQLite VFS that hands its calls to the previous default one, except that it can
 * refuse writes and shared memory maps. SQLite opens a file through xOpen, which places the real
 * file behind a FaultyFile and installs kMethods; from then on the file's calls go through the
 * wrappers here. xWrite and xShmMap ask the one FaultyStorage that gStorage points to whether to
 * fail. The storage must therefore be made before the connections it is to disturb, and those must
 * be closed before it is destroyed.
 */
#include "tests/support/faulty_vfs.h"

#include <cerrno>
#include <cstring>

namespace fixture {
namespace {

// The file methods receive no pointer to the storage, so they find it here. There is a single
// slot, so one storage can be active at a time.
FaultyStorage* gStorage = nullptr;

// Each file of the wrapping VFS holds the real file right after itself.
struct FaultyFile {
  // Must stay the first member: SQLite passes a sqlite3_file*, and self() casts that same address
  // back to a FaultyFile.
  sqlite3_file base;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* self(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f); }

int xClose(sqlite3_file* f) { return self(f)->real()->pMethods->xClose(self(f)->real()); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  return self(f)->real()->pMethods->xRead(self(f)->real(), p, n, off);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  // The count covers writes to any file opened through this VFS, journals and logs included. A
  // refused write never reaches the real file, so nothing is partly written.
  if (const int rc = gStorage->onWrite(); rc != SQLITE_OK) return rc;
  return self(f)->real()->pMethods->xWrite(self(f)->real(), p, n, off);
}
// Truncating, like syncing, is neither counted nor refused, even while writes fail.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
}
int xSync(sqlite3_file* f, int flags) { return self(f)->real()->pMethods->xSync(self(f)->real(), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
}
int xLock(sqlite3_file* f, int l) { return self(f)->real()->pMethods->xLock(self(f)->real(), l); }
int xUnlock(sqlite3_file* f, int l) { return self(f)->real()->pMethods->xUnlock(self(f)->real(), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
}
int xShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** out) {
  if (gStorage->sharedMemoryFull()) {
    errno = ENOSPC;  // what the system's layer then reports as the last error
    return SQLITE_IOERR_SHMSIZE;
  }
  return self(f)->real()->pMethods->xShmMap(self(f)->real(), pg, sz, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { self(f)->real()->pMethods->xShmBarrier(self(f)->real()); }
int xShmUnmap(sqlite3_file* f, int del) { return self(f)->real()->pMethods->xShmUnmap(self(f)->real(), del); }

// Version 2 includes the shared memory methods that a write-ahead log needs, but not the
// memory-mapping pair, left null at the end.
const sqlite3_io_methods kMethods = {
    2,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  // Calls go to the real VFS with its own pointer, not ours, because its methods may read their
  // own pAppData.
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  FaultyFile* ff = self(f);
  const int rc = real->xOpen(real, name, ff->real(), flags, outFlags);
  // SQLite calls xClose even after a failed open if pMethods is set. Ours is set only when the
  // real file has methods to forward to.
  ff->base.pMethods = ff->real()->pMethods ? &kMethods : nullptr;
  return rc;
}
int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDelete(real, name, syncDir);
}
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xAccess(real, name, flags, out);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xFullPathname(real, name, n, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlOpen(real, name);
}
void xDlError(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlError(real, n, out);
}
void (*xDlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xDlSym(real, h, sym);
}
void xDlClose(sqlite3_vfs* vfs, void* h) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  real->xDlClose(real, h);
}
int xRandomness(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xRandomness(real, n, out);
}
int xSleep(sqlite3_vfs* vfs, int us) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xSleep(real, us);
}
int xCurrentTime(sqlite3_vfs* vfs, double* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTime(real, out);
}
int xGetLastError(sqlite3_vfs* vfs, int n, char* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  return real->xCurrentTimeInt64(real, out);
}

}  // namespace

FaultyStorage::FaultyStorage() {
  // Looked up before registering; afterwards the default would be this VFS itself, and every call
  // would forward to itself.
  previous_ = sqlite3_vfs_find(nullptr);
  vfs_.iVersion = 2;
  // SQLite allocates szOsFile bytes for each file, so room is needed for both parts. With an
  // 8-byte FaultyFile and a real size of 120, that is 128, and the real file starts at byte 8.
  vfs_.szOsFile = static_cast<int>(sizeof(FaultyFile)) + previous_->szOsFile;
  vfs_.mxPathname = previous_->mxPathname;
  vfs_.zName = "faulty";
  vfs_.pAppData = previous_;
  vfs_.xOpen = xOpen;
  vfs_.xDelete = xDelete;
  vfs_.xAccess = xAccess;
  vfs_.xFullPathname = xFullPathname;
  vfs_.xDlOpen = xDlOpen;
  vfs_.xDlError = xDlError;
  vfs_.xDlSym = xDlSym;
  vfs_.xDlClose = xDlClose;
  vfs_.xRandomness = xRandomness;
  vfs_.xSleep = xSleep;
  vfs_.xCurrentTime = xCurrentTime;
  vfs_.xGetLastError = xGetLastError;
  vfs_.xCurrentTimeInt64 = xCurrentTimeInt64;
  gStorage = this;
  sqlite3_vfs_register(&vfs_, 1);
}

FaultyStorage::~FaultyStorage() {
  sqlite3_vfs_unregister(&vfs_);
  // Registering the previous VFS again with the flag 1 makes it the default explicitly, rather
  // than leaving the choice to SQLite.
  sqlite3_vfs_register(previous_, 1);
  gStorage = nullptr;
}

void FaultyStorage::failWritesAfter(long okWrites, int code) {
  // The code is stored before the count, so a write that sees the new limit also finds its code.
  code_ = code;
  remaining_ = okWrites;
}

void FaultyStorage::heal() { remaining_ = -1; }

// A negative remaining_ lets writes through, a positive one is used up, and zero refuses until
// heal() or a new limit. After failWritesAfter(2, SQLITE_FULL), the count goes 2, 1, 0: two writes
// pass and the third fails. writes_ counts refused writes too.
int FaultyStorage::onWrite() {
  ++writes_;
  long r = remaining_.load();
  if (r < 0) return SQLITE_OK;
  if (r > 0) {
    remaining_ = r - 1;
    return SQLITE_OK;
  }
  ++failures_;
  // Any code other than SQLITE_FULL reaches SQLite as SQLITE_IOERR_WRITE.
  return code_ == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

}  // namespace fixture
