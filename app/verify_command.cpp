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
Findings quickCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA quick_check"); }
// The same, and every index against its table.
Findings integrityCheck(platform::Connection& db) { return sqliteCheck(db, "PRAGMA integrity_check"); }

struct Check {
  const char* name;
  Findings (*run)(platform::Connection& db);
};

// The checks in their order; the first one is chosen by --completa.
std::vector<Check> checks(bool complete) {
  return {complete ? Check{"estructura del archivo e índices (PRAGMA integrity_check)", integrityCheck}
                   : Check{"estructura del archivo (PRAGMA quick_check)", quickCheck}};
}

}  // namespace

int verifyCommand(const std::vector<std::string>& words) {
  const Arguments args("verificar", words, {}, {"--completa"});
  args.expectPositional({"DB"});
  const std::string& path = args.positional()[0];
  auto refuse = [&](const std::string& why) { return Refused("retefuente verificar: " + path + " " + why); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw refuse("no existe");
  if (!S_ISREG(st.st_mode)) throw refuse("no es un archivo de base de datos");

  platform::Connection database;
  const host::Status opened =
      platform::openPayrollFile(database, path, platform::Access::ReadOnly, [&](platform::Connection& db) {
        db.setBusyTimeout(std::chrono::milliseconds(5000));
        // A file that is not a database is not a damaged one.
        platform::Statement probe;
        host::Status read = probe.prepare(db, "SELECT count(*) FROM sqlite_master");
        if (read.ok() && !probe.next()) read = probe.status();
        if (platform::isNotADatabase(read)) throw refuse("no es una base de datos SQLite");
        if (!read.ok() && !platform::isDamage(read)) throw refuse("no se puede leer: " + read.text);
      });
  if (!opened.ok()) throw refuse("no se puede abrir: " + opened.text);

  std::cout << "retefuente verificar " << path << "\n";
  size_t total = 0;
  for (const Check& c : checks(args.has("--completa"))) {
    Findings found;
    try {
      found = c.run(database);
    } catch (const Unreadable& u) {
      throw refuse(std::string("no se puede leer (") + c.name + "): " + u.why);
    }
    total += found.size();
    std::cout << "  " << c.name << ": " << (found.empty() ? "sin daños" : std::to_string(found.size()) + " daño(s)")
              << "\n";
    for (const std::string& f : found) std::cout << "    " << f << "\n";
  }
  if (total == 0) {
    std::cout << "La revisión no encontró daños.\n";
    return kDone;
  }
  std::cout << "La base de datos está dañada: no haga más corridas sobre ella; restaure la última copia de seguridad, "
               "o pida que la reparen (por ejemplo con la orden .recover de sqlite3) sobre una copia.\n";
  return kDamageFound;
}

}  // namespace app
