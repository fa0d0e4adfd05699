// `retefuente verificar DB`: the checks a user can run on a payroll
// database, each a function of its own that reads the database and names
// what it finds wrong, in Spanish. Exit status 0 when no check finds
// anything, 1 when one does, 2 when the file cannot be used at all.
//
// The database is opened read-only: a check never writes, and a read-only
// connection cannot copy a write-ahead log into the file (a damaged file
// stays as it was found). SQLite cannot see every damage on an ordinary
// read (a flipped byte in an index page gives other rows, not an error),
// so the first check is its own check of the whole file: PRAGMA
// quick_check, or with --completa PRAGMA integrity_check, which also
// compares every index with its table (a changed byte in an index's key is
// seen only then) and takes some five times as long.
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "platform/database/payroll_file.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/texts/file_check.h"

namespace app {

namespace {

constexpr int kDamageFound = 1;

// What a check found: nothing when the database passes it.
using Findings = std::vector<std::string>;

// A check could not read the database at all (it is no database, or the
// disk fails): the file cannot be used.
struct Unreadable {
  std::string why;
};

// One of SQLite's checks of the file; it names what it finds in its own
// words, one line each.
Findings sqliteCheck(platform::Connection& db, const char* pragma) {
  platform::Statement check;
  host::Status read = check.prepare(db, pragma);
  Findings found;
  while (read.ok() && check.next()) {
    const std::string text(check.text(0));
    if (text != "ok") found.push_back(texts::fileCheckFinding(text));
  }
  if (read.ok()) read = check.status();
  if (platform::isDamage(read))
    found.push_back(texts::fileCheckFinding(read.text));
  else if (!read.ok())
    throw Unreadable{read.text};
  return found;
}

// Every page of the file, the cells of every b-tree and the order of the
// tables' rows, the free pages.
Findings quickCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA quick_check"); }
// The same, and every index against its table.
Findings integrityCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA integrity_check"); }

struct Check {
  std::string name;
  Findings (*run)(platform::Connection& db);
};

// The checks in their order; the first one is chosen by --completa.
std::vector<Check> checks(bool complete) {
  return {complete ? Check{texts::fileCheckName(true), integrityCheck}
                   : Check{texts::fileCheckName(false), quickCheck}};
}

}  // namespace

int verifyCommand(const std::vector<std::string>& words) {
  const Arguments args("verificar", words, {}, {"--completa"});
  args.expectPositional({"BD"});
  const std::string& path = args.positional()[0];
  auto refuse = [&](const std::string& why) { return Refused(texts::fileCheckRefusal(path, why)); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw refuse(texts::fileCheckNotThere());
  if (!S_ISREG(st.st_mode)) throw refuse(texts::fileCheckNotAFile());

  platform::Connection database;
  const host::Status opened =
      platform::openPayrollFile(database, path, platform::Access::ReadOnly, [&](platform::Connection& db) {
        db.setBusyTimeout(std::chrono::milliseconds(5000));
        // A file that is not a database is not a damaged one.
        platform::Statement probe;
        host::Status read = probe.prepare(db, "SELECT count(*) FROM sqlite_master");
        if (read.ok() && !probe.next()) read = probe.status();
        if (platform::isNotADatabase(read)) throw refuse(texts::fileCheckNotSqlite());
        if (!read.ok() && !platform::isDamage(read)) throw refuse(texts::fileCheckCannotRead(read.text));
      });
  if (!opened.ok()) throw refuse(texts::fileCheckCannotOpen(opened.text));

  std::cout << texts::fileCheckHeader(path) << "\n";
  size_t total = 0;
  for (const Check& c : checks(args.has("--completa"))) {
    Findings found;
    try {
      found = c.run(database);
    } catch (const Unreadable& u) {
      throw refuse(texts::fileCheckUnreadable(c.name, u.why));
    }
    total += found.size();
    std::cout << texts::fileCheckResult(c.name, found.size()) << "\n";
    for (const std::string& f : found) std::cout << "    " << f << "\n";
  }
  if (total == 0) {
    std::cout << texts::fileCheckNoDamage() << "\n";
    return kDone;
  }
  std::cout << texts::fileCheckDamaged() << "\n";
  return kDamageFound;
}

}  // namespace app
