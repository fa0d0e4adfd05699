// What a process of this program makes only for the time it runs (the
// folder of a run's page images, a database being built under a temporary
// name), and how a later process tells that one was left by a process that
// is gone.
//
// Such a name carries the process id of its maker, and the maker holds a
// lock (flock) on it from the moment it is made until it is gone. A later
// process takes it for a leftover only when both say so: no process of that
// id is alive, and the lock can be taken. A live maker, a process of another
// user and a name that only looks like one of ours are left alone.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A lock held on a file or folder for as long as this object lives. The
// descriptor is closed when the process starts another program.
class LifeLock {
 public:
  LifeLock() = default;
  ~LifeLock() { release(); }
  LifeLock(const LifeLock&) = delete;
  LifeLock& operator=(const LifeLock&) = delete;

  // Takes the lock on `path` without waiting; false (errno set) when it is
  // held or the path cannot be opened. A path that is a symbolic link is
  // not followed.
  bool hold(const std::string& path);
  // Releases the lock. On a file that SQLite has open in this process, only
  // once SQLite has closed it (closing a descriptor drops the process's
  // POSIX locks on the file).
  void release();

 private:
  int fd_ = -1;
};

// The process id written in `name` right after `prefix` ("<prefix><digits>
// <rest>"), and in `rest` what follows its digits; none when the name has
// another form.
std::optional<pid_t> makerOf(std::string_view name, std::string_view prefix, std::string_view& rest);

// Whether the entry at `path`, made by process `pid`, was left by a process
// that is gone: not this process, no live process of that id, the entry is
// this user's, and its lock can be taken (it is released at once).
bool leftByDeadProcess(const std::string& path, pid_t pid);

}  // namespace platform
