// The host's line-oriented text files: create, open, add a line (ended by
// CR LF), close, remove; file size and copy. A file opened "deny write" or
// "deny all" takes an advisory lock, so another process of the host
// sees the file as in use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/host.h"

namespace platform {

class LineFile final : public host::TextFile {
 public:
  LineFile() = default;
  ~LineFile() override;
  void setName(std::string_view name) override;
  host::Status open(Mode mode) override;
  host::Status create() override;
  void close() override;
  host::Status remove() override;
  host::Status add(std::string_view line) override;
  int64_t size() const override;

  // Failed adds since the file was named (reported at the end of the run).
  int failedAdds() const { return failedAdds_; }

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  int failedAdds_ = 0;
};

// Copies a file; the Status names the file that failed.
host::Status copyFile(std::string_view from, std::string_view to);

}  // namespace platform
