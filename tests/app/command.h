// Running the built `retefuente` in a temporary folder of its own, as a user
// would: standard input is /dev/null (no terminal), standard output and error
// are kept, and the exit status is returned.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/database/error.h"
#include "platform/database/sqlite_toolkit.h"

namespace apptest {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A temporary folder, removed at the end; the command runs in it.
class Folder {
 public:
  // Named after the running test; outside a test (a suite's set-up) give a name.
  explicit Folder(std::string name = {}) {
    if (name.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      name = std::string(info->test_suite_name()) + "_" + info->name();
    }
    // Short, flat and unique: a parameterised test's name holds '/', and the
    // report's file name is cut to its field's width, so a long folder would
    // put the preview PDF beside the folder instead of in it.
    static std::atomic<unsigned> made{0};
    std::string shortName;
    for (const char c : name.substr(0, 16)) shortName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    path_ = fs::temp_directory_path() /
            ("rt" + std::to_string(::getpid()) + "_" + std::to_string(made++) + "_" + shortName);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }

  // Runs retefuente with `args` in this folder.
  Result run(const std::vector<std::string>& args) const {
    const fs::path outFile = path_ / ".stdout", errFile = path_ / ".stderr";
    Result r;
    // Everything the child needs is made before the fork.
    std::string binary = RETEFUENTE_BINARY;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    argv.push_back(binary.data());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string folder = path_.string(), outName = outFile.string(), errName = errFile.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
  }

 private:
  fs::path path_;
};

// A connection to a database file, for checking what a command wrote.
class Db {
 public:
  explicit Db(const std::string& path) {
    if (const host::Status s = db_.open(path, platform::Access::ReadWrite); !s.ok())
      ADD_FAILURE() << "cannot open " << path << ": " << s.text;
  }
  platform::Connection& connection() { return db_; }

  // Every row, each column as text ("NULL" for NULL).
  platform::Rows rows(const std::string& sql) const {
    try {
      return db_.query(sql);
    } catch (const platform::Error& e) {
      ADD_FAILURE() << sql << ": " << e.what();
      return {};
    }
  }
  // The first column of every row as text ("NULL" for NULL).
  std::vector<std::string> column(const std::string& sql) const {
    std::vector<std::string> values;
    for (std::vector<std::string>& row : rows(sql)) values.push_back(std::move(row.at(0)));
    return values;
  }
  std::string value(const std::string& sql) const {
    const auto values = column(sql);
    return values.empty() ? "(no row)" : values.front();
  }
  void exec(const std::string& sql) const {
    if (const host::Status s = db_.exec(sql); !s.ok()) ADD_FAILURE() << sql << ": " << s.text;
  }

 private:
  mutable platform::Connection db_;  // reading changes nothing a test sees
};

}  // namespace apptest
