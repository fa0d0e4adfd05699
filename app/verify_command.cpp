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

#include <iostream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"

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
Findings sqliteCheck(sqlite3* db, const char* pragma) {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, pragma, -1, &check, nullptr);
  Findings found;
  while (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
    const unsigned char* line = sqlite3_column_text(check, 0);
    const std::string text = line ? reinterpret_cast<const char*>(line) : "";
    if (text != "ok") found.push_back("SQLite: " + text);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(check);
  const int primary = rc & 0xff;
  if (primary == SQLITE_CORRUPT) found.push_back(std::string("SQLite: ") + sqlite3_errmsg(db));
  else if (rc != SQLITE_DONE && rc != SQLITE_OK) throw Unreadable{sqlite3_errmsg(db)};
  return found;
}

// Every page of the file, the cells of every b-tree and the order of the
// tables' rows, the free pages.
Findings quickCheck(sqlite3* db) { return sqliteCheck(db, "PRAGMA quick_check"); }
// The same, and every index against its table.
Findings integrityCheck(sqlite3* db) { return sqliteCheck(db, "PRAGMA integrity_check"); }

struct Check {
  const char* name;
  Findings (*run)(sqlite3* db);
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
  auto refuse = [&](const std::string& why) {
    return Refused("retefuente verificar: " + path + " " + why);
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw refuse("no existe");
  if (!S_ISREG(st.st_mode)) throw refuse("no es un archivo de base de datos");

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  const Connection database(raw);
  if (rc != SQLITE_OK)
    throw refuse(std::string("no se puede abrir: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  {
    // A file that is not a database is not a damaged one.
    sqlite3_stmt* probe = nullptr;
    int step = sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (step == SQLITE_OK) step = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if ((step & 0xff) == SQLITE_NOTADB) throw refuse("no es una base de datos SQLite");
    if (step != SQLITE_ROW && (step & 0xff) != SQLITE_CORRUPT)
      throw refuse(std::string("no se puede leer: ") + sqlite3_errmsg(raw));
  }

  std::cout << "retefuente verificar " << path << "\n";
  size_t total = 0;
  for (const Check& c : checks(args.has("--completa"))) {
    Findings found;
    try {
      found = c.run(raw);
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
