// The host's line-oriented text files: create, open, add a line (ended by
// CR LF), close, remove; file size and copy. A file opened "deny write" or
// "deny all" takes an advisory lock (flock), so another process of the host
// sees the file as in use.
//
// Every failure comes back as a Status carrying the system's error text and
// the file's name; nothing is thrown. Each add is written at once (no
// buffer), so that a failed write is seen by the add that caused it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace platform {

class LineFile final : public host::TextFile {
 public:
  LineFile() = default;
  ~LineFile() override;
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // The name used by the next open, create or remove (a file that is open
  // stays open under its old name).
  void setName(std::string_view name) override;
  // Opens an existing file (a missing file is an error, it is not created)
  // and takes its lock; fails, leaving the file closed, when another open
  // holds the lock. A file already open is closed first.
  host::Status open(Mode mode) override;
  // Creates the file, or empties it when it exists; leaves it closed.
  host::Status create() override;
  // Closes the file and releases its lock; nothing when not open.
  void close() override;
  host::Status remove() override;
  // Appends the line and CR LF; fails when the file is not open for writing.
  host::Status add(std::string_view line) override;
  // Bytes of the open file; -1 when none is open.
  int64_t size() const override;

  // Failed adds since the file was named (reported at the end of the run).
  int failedAdds() const { return failedAdds_; }

 private:
  std::string name_;
  int fd_ = -1;
  bool writable_ = false;
  int failedAdds_ = 0;
};

// Copies a file byte for byte. The copy is written under a temporary name in
// the destination's folder and renamed into place, so that a failure never
// leaves a half copy (nor touches an old file of that name). The Status
// names the file that failed.
host::Status copyFile(std::string_view from, std::string_view to);

}  // namespace platform
