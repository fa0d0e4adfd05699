/*
 * Opens payroll databases for the commands and builds new ones, with file, SQL and close failures
 * turned into Refused carrying a readable text. An existing file goes through openPayrollDatabase,
 * which hands back a connection only after a trial read and the layout check. A new one starts in
 * the NewDatabase constructor, which clears leftovers, then creates, locks and opens the temporary
 * file; the caller fills it through db() and calls commit(). If commit() is not reached or throws,
 * the destructor deletes the temporary file and its journals.
 */
#include "app/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "app/cli.h"
#include "platform/database/error.h"
#include "platform/database/payroll_file.h"
#include "platform/database/schema.h"
#include "platform/report/leftovers.h"
#include "platform/texts/database_files.h"
#include "platform/texts/texts.h"

namespace app {

namespace fs = std::filesystem;

void execSql(platform::Connection& db, const std::string& sql, std::string_view command) {
  const std::string prefix = texts::commandPrefix(command);
  if (const host::Status s = db.exec(sql); !s.ok()) throw Refused(texts::databaseError(prefix, s.text));
}

// A session reports failure by throwing platform::Error, where a Connection returns a Status; both
// overloads end in the same Refused text.
void execSql(platform::SqlSession& db, const std::string& sql, std::string_view command) {
  try {
    db.exec(sql);
  } catch (const platform::Error& e) {
    throw Refused(texts::databaseError(texts::commandPrefix(command), e.what()));
  }
}

void closeDatabase(platform::Connection& db) {
  if (const host::Status s = db.close(); !s.ok()) throw Refused(texts::databaseNotClosed(s.text));
}

platform::Connection openPayrollDatabase(const std::string& path, bool readOnly) {
  std::error_code ec;
  // With an error code, a path whose status cannot be read counts as not existing, so it is
  // refused as missing instead of throwing a filesystem error.
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) throw Refused(texts::databaseNoSuchFile(path));
  if (!fs::is_regular_file(st)) throw Refused(texts::databaseNotAFile(path));

  platform::Connection connection;
  const auto access = readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite;
  const host::Status opened = platform::openPayrollFile(connection, path, access, [&](platform::Connection& db) {
    db.setBusyTimeout(std::chrono::milliseconds(5000));
    platform::Statement probe;
    // SQLite reads a file's header only at the first query, so opening alone would accept a file
    // of another kind. A count gives one row even for an empty schema; no row therefore means the
    // read failed, and the statement's status says why.
    host::Status read = probe.prepare(db, "SELECT count(*) FROM sqlite_master");
    if (read.ok() && !probe.next()) read = probe.status();
    if (!read.ok()) throw Refused(texts::databaseNotPayroll(path, read.text));
    platform::checkSchema(db, path);
  });
  if (!opened.ok()) throw Refused(texts::databaseCannotOpen(path, opened.text));
  return connection;
}

namespace {

constexpr const char* kJournals[] = {"-journal", "-wal", "-shm"};

// Empty (SQLite had not written yet) or an SQLite database file.
bool unfinishedDatabase(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char header[16] = {};
  in.read(header, sizeof header);
  // The literal has 15 characters and its closing NUL is the 16th byte of the header. A file of 1
  // to 15 bytes is neither case and is kept.
  return in.gcount() == 0 || (in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0);
}

// The databases that an init or demo for `path` was building when it was
// killed: PATH.new-PID and its journals, of processes that are gone.
void removeUnfinishedDatabases(const fs::path& path, const fs::path& folder) {
  // For pay.db the prefix is "pay.db.new-"; pay.db.new-4120 and pay.db.new-4120-wal both lead to
  // 4120, which the set holds once. Deleting waits until the folder has been walked.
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
    // A database that fails one of these tests keeps its journals too. One that is missing does
    // not stop the loop below, so journals left alone still go. The status is taken without
    // following links, so a symbolic link is never removed.
    if (fs::exists(st) &&
        !(fs::is_regular_file(st) && unfinishedDatabase(database) && platform::leftByDeadProcess(database, pid)))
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
  if (fs::is_directory(st)) throw Refused(texts::newDatabaseIsFolder(path));
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) throw Refused(texts::newDatabaseFolderMissing(folder.string(), path));
  // An empty file may be taken over without `replace`; one whose size cannot be read is refused
  // like a full one.
  if (fs::exists(st) && !replace) {
    const auto size = fs::file_size(p, ec);
    if (ec || size > 0) throw Refused(texts::newDatabaseExists(path));
  }

  removeUnfinishedDatabases(p, folder);
  // Named after this process and locked while it is built, so that a later
  // init or demo can tell it from one that a killed process left.
  temp_ = path + ".new-" + std::to_string(::getpid());
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temp_ + suffix, ec);
  // O_EXCL makes the call fail if the name exists again after the removal above, so the file
  // locked next is one this process created.
  const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || !lock_.hold(temp_)) {
    // Taken before close and remove, which can overwrite errno.
    const std::string why = texts::systemError(errno);
    if (fd >= 0) {
      ::close(fd);
      fs::remove(temp_, ec);
    }
    throw Refused(texts::newDatabaseCannotCreate(temp_, why));
  }
  ::close(fd);
  if (const host::Status opened = connection_.open(temp_, platform::Access::Create); !opened.ok()) {
    // The destructor does not run when a constructor throws, so the file is removed here.
    fs::remove(temp_, ec);
    throw Refused(texts::newDatabaseCannotCreate(temp_, opened.text));
  }
}

NewDatabase::~NewDatabase() {
  if (committed_) return;
  // The open database is let go before its files are deleted, and the lock is released after them.
  connection_ = platform::Connection();
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temp_ + suffix, ec);
  lock_.release();
}

void NewDatabase::commit() {
  // The platform works on its databases in WAL mode; a database made here is
  // in that mode already, so that its first run does not change the file's
  // header (a cancelled run leaves the file as it was, byte for byte).
  execSql(connection_, "PRAGMA journal_mode = WAL");
  // Closing the last connection moves the write-ahead log into the main file, so renaming that one
  // file carries all the data.
  closeDatabase(connection_);
  std::error_code ec;
  // SQLite finds journals by name: an old one left here would be taken for the new database's.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path_ + suffix, ec);
  if (std::rename(temp_.c_str(), path_.c_str()) != 0)
    throw Refused(texts::newDatabaseNotInPlace(path_, texts::systemError(errno)));
  // Set only after the rename, so that an earlier throw still leaves the cleanup to the
  // destructor.
  committed_ = true;
  lock_.release();
}

}  // namespace app
