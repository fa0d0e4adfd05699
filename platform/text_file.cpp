// Text files on POSIX descriptors. The lock of a "deny" mode is an
// exclusive flock on the open file, taken without waiting: the host's files
// are never waited for, a file in use is an error the caller sees at once.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/texts/platform_host.h"
#include "platform/texts/texts.h"

namespace platform {

namespace {

host::Status failure(int err, std::string_view file, std::string_view what = {}) {
  host::Status s;
  s.code = err != 0 ? err : EIO;
  s.text = what.empty() ? texts::systemError(s.code) : std::string(what);
  s.file = std::string(file);
  return s;
}

host::Status systemFailure(std::string_view file) { return failure(errno, file); }

// Writes all of `data`, retrying short writes and interruptions.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LineFile::~LineFile() { close(); }

void LineFile::setName(std::string_view name) {
  name_ = std::string(name);
  failedAdds_ = 0;
}

host::Status LineFile::open(Mode mode) {
  close();
  const bool write = mode == Mode::ReadWriteDenyWrite;
  const int fd = ::open(name_.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return systemFailure(name_);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return failure(err, name_, texts::fileInUse());
    return failure(err, name_);
  }
  if (write && ::lseek(fd, 0, SEEK_END) < 0) {
    const int err = errno;
    ::close(fd);
    return failure(err, name_);
  }
  fd_ = fd;
  writable_ = write;
  return {};
}

host::Status LineFile::create() {
  const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return systemFailure(name_);
  if (::close(fd) != 0) return systemFailure(name_);
  return {};
}

void LineFile::close() {
  if (fd_ < 0) return;
  ::close(fd_);  // releases the lock
  fd_ = -1;
  writable_ = false;
}

host::Status LineFile::remove() {
  if (::unlink(name_.c_str()) != 0) return systemFailure(name_);
  return {};
}

host::Status LineFile::add(std::string_view line) {
  if (fd_ < 0 || !writable_) {
    ++failedAdds_;
    return failure(EBADF, name_, fd_ < 0 ? texts::fileNotOpen() : texts::fileOpenForReading());
  }
  std::string record;
  record.reserve(line.size() + 2);
  record.append(line);
  record.append("\r\n");
  if (!writeAll(fd_, record.data(), record.size())) {
    ++failedAdds_;
    return systemFailure(name_);
  }
  return {};
}

int64_t LineFile::size() const {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

host::Status copyFile(std::string_view fromView, std::string_view toView) {
  const std::string from(fromView);
  const std::string to(toView);
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return systemFailure(from);

  // A name of our own beside the destination; O_EXCL makes sure that no other
  // file is overwritten, and the mode 0666 lets the umask decide as for any
  // file the program creates.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int out = -1;
  for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
    temp = to + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return failure(err, to);
  }

  host::Status status;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      status = systemFailure(from);
      break;
    }
    if (!writeAll(out, buffer, static_cast<size_t>(n))) {
      status = systemFailure(to);
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0 && status.ok()) status = systemFailure(to);
  if (status.ok() && ::rename(temp.c_str(), to.c_str()) != 0) status = systemFailure(to);
  if (!status.ok()) ::unlink(temp.c_str());
  return status;
}

}  // namespace platform
