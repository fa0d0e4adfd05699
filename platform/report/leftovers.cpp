#include "platform/report/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool LifeLock::hold(const std::string& path) {
  release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  return true;
}

void LifeLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<pid_t> makerOf(std::string_view name, std::string_view prefix, std::string_view& rest) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  size_t i = prefix.size();
  long long pid = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid <= 1'000'000'000)
    pid = pid * 10 + (name[i++] - '0');
  if (i == prefix.size() || pid <= 0 || pid > 1'000'000'000 || name[prefix.size()] == '0') return std::nullopt;
  rest = name.substr(i);
  return static_cast<pid_t>(pid);
}

bool leftByDeadProcess(const std::string& path, pid_t pid) {
  if (pid == ::getpid()) return false;
  // A process of that id, ours or another user's, may be the maker.
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  // The maker of another process space (a container sharing the folder)
  // still holds its lock.
  LifeLock lock;
  return lock.hold(path);
}

}  // namespace platform
