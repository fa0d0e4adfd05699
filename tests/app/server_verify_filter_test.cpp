// `retefuente verificar postgresql://... --filtro TEXTO` makes the run's own
// selection on the server: a filter that would write, wait, change a
// setting, take a lock or widen the selection is refused or stopped, the
// check names it and blocks the run, and the database is as it was: its
// rows, its advisory locks, its large objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/support/backend_rows.h"
#include "tests/support/pg_server.h"

namespace {

using apptest::Folder;
using namespace backendrows;

struct Hostile {
  const char* name;
  const char* filter;
  const char* said;  // in the finding
};

const Hostile kHostile[] = {
    {"sleeps", "pg_sleep(3600) IS NULL", "pg_sleep(double precision)"},
    {"widens", "1=1) UNION ALL (SELECT * FROM EMP", "un paréntesis que no abrió"},
    {"second statement", "1=1); DELETE FROM EMV; SELECT (1", "un paréntesis que no abrió"},
    {"changes a setting", "set_config('statement_timeout', '0', false) IS NOT NULL", "set_config"},
    {"takes a lock", "pg_advisory_lock(4242) IS NOT NULL", "pg_advisory_lock"},
    {"writes a file", "lo_export(lo_from_bytea(0, 'x'), '/tmp/retefuente_lo') > 0", "lo_from_bytea"},
    {"deletes in a WITH", "EXISTS (WITH d AS (DELETE FROM EMV RETURNING 1) SELECT 1 FROM d)", "no se puede hacer"},
    {"locks rows", "EXISTS (SELECT 1 FROM EMV FOR UPDATE)", "no se puede hacer"},
    {"ends another session", "(SELECT bool_and(pg_terminate_backend(pid)) FROM pg_stat_activity) IS NULL",
     "pg_terminate_backend"},
    {"runs too long",
     "EXISTS (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT 1 FROM r WHERE n < 0)",
     "pasó de 1 segundos (--limite-filtro)"},
};

TEST(ServerVerifyFilter, AHostileFilterIsRefusedOrStoppedNamedAndLeavesTheDatabaseAsItWas) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase db;
  Folder f;
  ASSERT_EQ(f.run({"demo", db.uri(), "--empleados", "10", "--semilla", "2"}).status, 0);
  const std::vector<std::string> tables = {"EMP", "EMV", "RRU", "MOVIMIENTOS"};
  std::vector<Table> before;
  for (const std::string& t : tables) before.push_back(serverRows(db.uri(), t));
  for (const Hostile& h : kHostile) {
    const auto r = f.run({"verificar", db.uri(), "--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014",
                          "--limite-filtro", "1", "--filtro", h.filter});
    EXPECT_EQ(r.status, 1) << h.name << ": " << r.out << r.err;
    const std::string finding = "impide: la selección de empleados con --filtro '" + std::string(h.filter) + "'";
    EXPECT_NE(r.out.find(finding), std::string::npos) << h.name << ": " << r.out;
    EXPECT_NE(r.out.find(h.said), std::string::npos) << h.name << ": " << r.out;
    for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(serverRows(db.uri(), tables[i]), before[i]) << h.name;
    // Advisory locks are per database; other tests run beside this one.
    EXPECT_EQ(db.value("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = "
                       "(SELECT oid FROM pg_database WHERE datname = current_database())"),
              "0")
        << h.name;
    EXPECT_EQ(db.value("SELECT count(*) FROM pg_largeobject_metadata"), "0") << h.name;
  }
}

}  // namespace
