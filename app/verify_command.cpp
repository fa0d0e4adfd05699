// `retefuente verificar DB [--completa] [the run's options]`: the checks a
// user can run on a payroll database before a run, each a function of its
// own that reads the database and names what it finds, in Spanish. First
// the file itself (is it damaged?), then its data as the run given by the
// same options would read it, under the same law (app/prerun_checks.h,
// app/law_of_run.h). Exit status 0 when
// nothing is damaged and nothing blocks the run, 1 when something does, 2
// when the file cannot be used at all.
//
// The database is opened read-only: a check never writes, and a read-only
// connection cannot copy a write-ahead log into the file (a damaged file
// stays as it was found). SQLite cannot see every damage on an ordinary
// read (a flipped byte in an index page gives other rows, not an error),
// so the first check is its own check of the whole file: PRAGMA
// quick_check, or with --completa PRAGMA integrity_check, which also
// compares every index with its table (a changed byte in an index's key is
// seen only then) and takes some five times as long. The data of a damaged
// file is not checked: what it reads cannot be trusted.
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/law_of_run.h"
#include "app/prerun_checks.h"
#include "app/run_options.h"
#include "app/session.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/payroll_file.h"
#include "platform/database/pg_amcheck.h"
#include "platform/database/pg_session.h"
#include "platform/database/sqlite_session.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/texts/servidor_ordenes.h"
#include "platform/texts/verificar.h"

namespace app {

namespace {

constexpr int kFound = 1;  // damage, or data that blocks the run

// What a check found: nothing when the database passes it.
using Damages = std::vector<std::string>;

// A check could not read the database at all (it is no database, or the
// disk fails): the file cannot be used.
struct Unreadable {
  std::string why;
};

// One of SQLite's checks of the file; it names what it finds in its own
// words, one line each.
Damages sqliteCheck(platform::Connection& db, const char* pragma) {
  platform::Statement check;
  host::Status read = check.prepare(db, pragma);
  Damages found;
  while (read.ok() && check.next()) {
    const std::string text(check.text(0));
    if (text != "ok") found.push_back("SQLite: " + text);
  }
  if (read.ok()) read = check.status();
  if (platform::isDamage(read))
    found.push_back("SQLite: " + read.text);
  else if (!read.ok())
    throw Unreadable{read.text};
  return found;
}

// Every page of the file, the cells of every b-tree and the order of the
// tables' rows, the free pages.
Damages quickCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA quick_check"); }
// The same, and every index against its table.
Damages integrityCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA integrity_check"); }

// The data checks, each with its findings; Unreadable when the database
// cannot be read. Returns the number of findings that block the run.
size_t checkData(platform::SqlSession& db, const RunData& data) {
  size_t blocking = 0, notices = 0;
  for (const DataCheck& c : dataChecks()) {
    app::Findings found;
    try {
      found = c.run(db, data);
    } catch (const platform::Error& e) {
      throw Unreadable{texts::verifyUnreadable(c.name(), e.what())};
    }
    size_t blocks = 0;
    for (const Finding& f : found) blocks += f.severity == Severity::Blocks ? 1 : 0;
    std::cout << texts::verifyCheckLine(c.name(), blocks, found.size() - blocks) << "\n";
    for (const Finding& f : found) std::cout << texts::verifyFinding(f.severity == Severity::Blocks, f.text) << "\n";
    blocking += blocks;
    notices += found.size() - blocks;
  }
  std::cout << (blocking > 0 ? texts::verifyBlocked(blocking) : texts::verifyReady(notices)) << "\n";
  return blocking;
}

// verificar on a server: its files as amcheck sees them, then the data.
int verifyServer(const RunOptions& options, bool complete) {
  const LawChoice law = lawOfRun(options);
  const std::unique_ptr<platform::SqlSession> db = openSession(options.database, "verificar");
  auto& server = static_cast<platform::PgSession&>(*db);
  const std::string name = texts::verifyServerCheck(complete);
  std::cout << texts::verifyTitle(db->name()) << "\n";
  platform::ServerFileCheck files;
  try {
    files = platform::checkServerFiles(server, complete);
  } catch (const platform::Error& e) {
    throw Refused(texts::verifyFileRefused(db->name(), texts::verifyCannotRead("(" + name + ") " + e.what())));
  }
  if (!files.ran) {
    std::cout << texts::verifyServerCheckSkipped(name, files.notRun) << "\n";
  } else {
    std::cout << texts::verifyDamageLine(name, files.damages.size()) << "\n";
    for (const std::string& d : files.damages) std::cout << "    " << d << "\n";
    if (!files.damages.empty()) {
      std::cout << texts::verifyServerDamaged() << "\n";
      return kFound;
    }
  }
  try {
    return checkData(*db, runDataOf(options, law)) > 0 ? kFound : kDone;
  } catch (const Unreadable& u) {
    throw Refused(texts::verifyFileRefused(db->name(), u.why));
  }
}

}  // namespace

int verifyCommand(const std::vector<std::string>& words) {
  // The run's options, and --completa of this command.
  std::vector<std::string> runWords;
  bool complete = false;
  for (const std::string& w : words) {
    if (w == "--completa")
      complete = true;
    else
      runWords.push_back(w);
  }
  const RunOptions options = parseRunOptions(runWords, false);
  if (platform::isServerUri(options.database)) return verifyServer(options, complete);
  const LawChoice law = lawOfRun(options);
  const std::string& path = options.database;
  auto refuse = [&](const std::string& why) { return Refused(texts::verifyFileRefused(path, why)); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw refuse(texts::verifyNoSuchFile());
  if (!S_ISREG(st.st_mode)) throw refuse(texts::verifyNotAFile());

  platform::Connection database;
  const host::Status opened =
      platform::openPayrollFile(database, path, platform::Access::ReadOnly, [&](platform::Connection& db) {
        db.setBusyTimeout(std::chrono::milliseconds(5000));
        // A file that is not a database is not a damaged one.
        platform::Statement probe;
        host::Status read = probe.prepare(db, "SELECT count(*) FROM sqlite_master");
        if (read.ok() && !probe.next()) read = probe.status();
        if (platform::isNotADatabase(read)) throw refuse(texts::verifyNotSqlite());
        if (!read.ok() && !platform::isDamage(read)) throw refuse(texts::verifyCannotRead(read.text));
      });
  if (!opened.ok()) throw refuse(texts::verifyCannotOpen(opened.text));

  std::cout << texts::verifyTitle(path) << "\n";
  const std::string name = complete ? texts::verifyIntegrityCheck() : texts::verifyQuickCheck();
  Damages damages;
  try {
    damages = complete ? integrityCheck(database) : quickCheck(database);
  } catch (const Unreadable& u) {
    throw refuse(texts::verifyCannotRead("(" + name + ") " + u.why));
  }
  std::cout << texts::verifyDamageLine(name, damages.size()) << "\n";
  for (const std::string& d : damages) std::cout << "    " << d << "\n";
  if (!damages.empty()) {
    std::cout << texts::verifyDamaged() << "\n";
    return kFound;
  }
  try {
    platform::SqliteSession session(database);
    return checkData(session, runDataOf(options, law)) > 0 ? kFound : kDone;
  } catch (const Unreadable& u) {
    throw refuse(u.why);
  }
}

}  // namespace app
