/*
 * Keeps two runs off the same database file by holding an flock on a side file named from that
 * file's device and inode. The constructor only works out the name; take opens, locks and verifies
 * the side file, and release removes and closes it. fd_ carries the state between them: -1 while
 * nothing is held, else the descriptor that owns the lock.
 */
#include "platform/database/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/database/error.h"
#include "platform/texts/database.h"
#include "platform/texts/texts.h"

namespace platform {
namespace {

// How often a second run looks whether the lock is free.
constexpr std::chrono::milliseconds kRunLockPoll{50};

// The run lock's file of the database file found at `path`.
std::string lockFileOf(const std::string& path, dev_t device, ino_t inode) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(path).parent_path();
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    folder = fs::path(real).parent_path();
    std::free(real);
  }
  const std::string name = "retefuente-" + std::to_string(static_cast<unsigned long long>(device)) + "-" +
                           std::to_string(static_cast<unsigned long long>(inode)) + ".run.lock";
  return (folder.empty() ? fs::path(name) : folder / name).string();
}

}  // namespace

std::string runLockPathOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return lockFileOf(path, st.st_dev, st.st_ino);
}

// file_ is computed from databasePath_, so the members must stay declared in that order.
RunLock::RunLock(std::string databasePath, dev_t device, ino_t inode)
    : databasePath_(std::move(databasePath)), file_(lockFileOf(databasePath_, device, inode)) {}

void RunLock::take(std::chrono::milliseconds wait) {
  if (fd_ >= 0) return;
  const std::string& file = file_;
  const std::string& path = databasePath_;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw Error(texts::lockNotTaken(file, path, texts::systemError(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held {
      }, named{};
      // A lock can be won on a file whose name is gone: this run opens inode 70, the holder
      // unlinks it and lets go, and a third run creates inode 71. The lock counts only if the name
      // still leads to 70.
      if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        // The process number is only for the message of a run that waits:
        // a failure to write it changes nothing.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
        fd_ = fd;
        return;
      }
      ::close(fd);  // removed by its last holder meanwhile: open it again
      continue;
    }
    // Saved first, since pread and close may overwrite errno.
    const int error = errno;
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (error != EWOULDBLOCK) throw Error(texts::lockNotTaken(file, path, texts::systemError(error)));
    const auto now = std::chrono::steady_clock::now();
    // Checked after an attempt, so a wait of 0 still tries once.
    if (now >= deadline) {
      std::string holder = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      const bool number =
          !holder.empty() && std::all_of(holder.begin(), holder.end(), [](char c) { return c >= '0' && c <= '9'; });
      throw Error(texts::anotherRun(path, number ? holder : std::string(), file, wait));
    }
    // With 20 ms left it sleeps 20, not 50.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRunLockPoll, deadline - now));
  }
}

// Unlinking must come before closing: after the close another run could hold this very file, and
// the unlink would take its name away.
void RunLock::release() {
  if (fd_ < 0) return;
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
