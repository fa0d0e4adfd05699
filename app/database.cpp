#include "app/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "app/cli.h"
#include "platform/report/leftovers.h"
#include "platform/database/schema.h"

namespace app {

namespace fs = std::filesystem;

Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

void Connection::close() {
  if (db_ == nullptr) return;
  sqlite3* db = db_;
  db_ = nullptr;
  if (sqlite3_close(db) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    throw Refused("retefuente: the database could not be closed: " + message);
  }
}

void execSql(sqlite3* db, const std::string& sql, std::string_view command) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw Refused(std::string(command) + ": database error: " + text);
  }
}

Connection openPayrollDatabase(const std::string& path, bool readOnly) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st))
    throw Refused("retefuente: " + path +
                  ": no such payroll database (create one with retefuente init DB or retefuente demo DB)");
  if (!fs::is_regular_file(st)) throw Refused("retefuente: " + path + " is not a payroll database file");

  sqlite3* raw = nullptr;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK)
    throw Refused("retefuente: cannot open the payroll database " + path + ": " +
                  (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_busy_timeout(raw, 5000);
  sqlite3_stmt* probe = nullptr;
  int step = sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
  if (step == SQLITE_OK) step = sqlite3_step(probe);
  sqlite3_finalize(probe);
  if (step != SQLITE_ROW)
    throw Refused("retefuente: " + path + " is not a payroll database (" + sqlite3_errmsg(raw) + ")");
  platform::checkSchema(raw, path);
  return connection;
}

namespace {

constexpr const char* kJournals[] = {"-journal", "-wal", "-shm"};

// Empty (SQLite had not written yet) or an SQLite database file.
bool unfinishedDatabase(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char header[16] = {};
  in.read(header, sizeof header);
  return in.gcount() == 0 || (in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0);
}

// The databases that an init or demo for `path` was building when it was
// killed: PATH.new-PID and its journals, of processes that are gone.
void removeUnfinishedDatabases(const fs::path& path, const fs::path& folder) {
  const std::string prefix = path.filename().string() + ".new-";
  std::set<pid_t> makers;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    std::string_view rest;
    const std::string name = e.path().filename().string();
    const std::optional<pid_t> pid = platform::makerOf(name, prefix, rest);
    if (pid && (rest.empty() || std::find(std::begin(kJournals), std::end(kJournals), rest) != std::end(kJournals)))
      makers.insert(*pid);
  }
  for (const pid_t pid : makers) {
    const std::string database = (folder / (prefix + std::to_string(pid))).string();
    const fs::file_status st = fs::symlink_status(database, ec);
    if (fs::exists(st) && !(fs::is_regular_file(st) && unfinishedDatabase(database) &&
                            platform::leftByDeadProcess(database, pid)))
      continue;
    for (const char* journal : {"", kJournals[0], kJournals[1], kJournals[2]}) {
      const std::string file = database + journal;
      if (fs::is_regular_file(fs::symlink_status(file, ec)) && platform::leftByDeadProcess(file, pid))
        fs::remove(file, ec);
    }
  }
}

}  // namespace

NewDatabase::NewDatabase(const std::string& path, bool replace) : path_(path) {
  std::error_code ec;
  const fs::path p(path);
  const fs::file_status st = fs::status(p, ec);
  if (fs::is_directory(st)) throw Refused("retefuente: " + path + " is a folder; give the name of a database file");
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec))
    throw Refused("retefuente: the folder " + folder.string() + " of " + path + " does not exist");
  if (fs::exists(st) && !replace) {
    const auto size = fs::file_size(p, ec);
    if (ec || size > 0)
      throw Refused("retefuente: " + path + " already exists and is not empty; give --forzar to replace it");
  }

  removeUnfinishedDatabases(p, folder);
  // Named after this process and locked while it is built, so that a later
  // init or demo can tell it from one that a killed process left.
  temp_ = path + ".new-" + std::to_string(::getpid());
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temp_ + suffix, ec);
  const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || !lock_.hold(temp_)) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
      fs::remove(temp_, ec);
    }
    throw Refused("retefuente: cannot create " + temp_ + ": " + why);
  }
  ::close(fd);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(temp_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  connection_ = Connection(raw);
  if (rc != SQLITE_OK) {
    const std::string why = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    connection_ = Connection();
    fs::remove(temp_, ec);
    throw Refused("retefuente: cannot create " + temp_ + ": " + why);
  }
}

NewDatabase::~NewDatabase() {
  if (committed_) return;
  try {
    connection_ = Connection();
  } catch (...) {
  }
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temp_ + suffix, ec);
  lock_.release();
}

void NewDatabase::commit() {
  // The platform works on its databases in WAL mode; a database made here is
  // in that mode already, so that its first run does not change the file's
  // header (a cancelled run leaves the file as it was, byte for byte).
  execSql(connection_.get(), "PRAGMA journal_mode = WAL");
  connection_.close();
  std::error_code ec;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path_ + suffix, ec);
  if (std::rename(temp_.c_str(), path_.c_str()) != 0)
    throw Refused("retefuente: cannot put the new database in place of " + path_ + ": " + std::strerror(errno));
  committed_ = true;
  lock_.release();
}

}  // namespace app
