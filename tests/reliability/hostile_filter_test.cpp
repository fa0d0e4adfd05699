// The user's filter can do no more than narrow the selection, on a file and
// on a server alike. Hostile texts given as --filtro (a second statement,
// ATTACH, PRAGMA, writes through triggers or functions, comments and quotes
// that try to end the query, brackets that try to leave the filter's own, a
// compound select, a text longer than the host takes, the program's own
// functions; on a server also its own: sleeping for hours, large objects,
// server files, COPY to a program, settings, dblink, other sessions ended,
// advisory locks) each end in the stop message that shows the refused
// query, and the payroll database is left as it was: a file's main file
// after a checkpoint byte for byte, no write-ahead log left; a server's
// every table, sequence and large object, no advisory lock held and
// another session alive. Widening texts that are valid
// conditions select no one outside the two fixed conditions; endless ones
// end at the selection's time limit; table-valued functions that only read
// select as written. A filter holding NUL bytes, which a command line
// cannot carry, goes in through GLO:FILTRADO in the process.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/platform_host.h"
#include "tests/app/command.h"
#include "tests/support/backend.h"
#include "tests/support/recording_host.h"

extern "C" void SRFSM(void);

namespace {

namespace fs = std::filesystem;
using apptest::Folder;
using fixture::Backend;
using fixture::PayrollDatabase;
using Database = std::unique_ptr<PayrollDatabase>;

const std::string kBaseQuery = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
const std::vector<std::string> kPeriod = {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"};

std::string visible(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

// The database's content as the file holds it once every committed write is
// in the main file: checkpointed, the write-ahead log truncated and, with
// the last connection closed, removed.
std::string settledBytes(const std::string& path) {
  {
    platform::Connection db;
    EXPECT_TRUE(db.open(path, platform::Access::ReadWrite).ok()) << path;
    EXPECT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE)").ok()) << path;
  }
  std::error_code ec;
  EXPECT_FALSE(fs::exists(path + "-wal") && fs::file_size(path + "-wal", ec) > 0) << "a write-ahead log is left";
  return apptest::readFile(path);
}

// What a filter must not change: a file's bytes once settled; a server's
// every table, sequence, large object and schema object, and the advisory
// locks held on it.
std::string state(const PayrollDatabase& db) {
  if (!db.onServer()) return settledBytes(db.db());
  return db.everything() + "advisory locks " +
         db.value(
             "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = (SELECT oid FROM "
             "pg_database WHERE datname = current_database())");
}

// Every row of every table, each value quoted, in written order; the
// tables named in `except` are left out (with their sequences on a server),
// and so is the record of the runs (CORRIDAS, RESULTADOS), which the host
// writes of every run that selects.
std::string dump(const PayrollDatabase& db, const std::string& except) {
  std::string out;
  bool skipping = false;
  const std::string all = db.everything();
  for (size_t from = 0, to; from < all.size(); from = to + 1) {
    to = all.find('\n', from);
    const std::string line = all.substr(from, to - from);
    if (line.rfind("== ", 0) == 0) {
      const std::string t = line.substr(3);
      skipping = t == except || t == "CORRIDAS" || t == "RESULTADOS";
    } else if (line.rfind("sequence ", 0) == 0) {
      skipping = false;
      bool ofSkipped = false;
      for (const std::string& t : {except, std::string("CORRIDAS"), std::string("RESULTADOS")}) {
        std::string lower;
        for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ofSkipped = ofSkipped || line.rfind("sequence public." + lower + "_", 0) == 0;
      }
      if (ofSkipped) continue;
    }
    if (!skipping) out += line + "\n";
  }
  return out;
}

// Small demo companies, made once per backend: one without trace, one
// traced, and one without trace in which no employee passes the two fixed
// conditions (retired, or not to be settled).
struct Made {
  Database quiet, traced, nobody;
  std::string quietState, nobodyState;
};

class HostileFilter : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_BACKEND(GetParam());
    std::unique_ptr<Made>& made = made_[static_cast<int>(GetParam())];
    if (made) return;
    made = std::make_unique<Made>();
    Folder folder("hostile_filter_made");
    for (Database* d : {&made->quiet, &made->traced, &made->nobody}) {
      *d = std::make_unique<PayrollDatabase>(GetParam());
      std::vector<std::string> args = {"demo", (*d)->db(), "--empleados", "5"};
      if (d != &made->traced) args.push_back("--sin-traza");
      const apptest::Result r = folder.run(args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    made->nobody->exec(
        "UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO <= 'E000003';"
        "UPDATE EMP SET IND_P_LIQ = '0' WHERE EMPLEADO > 'E000003'");
    // dblink, where the server has it, for a filter that would write through it.
    if (onServer() && made->quiet->value("SELECT count(*) FROM pg_available_extensions WHERE name = 'dblink'") == "1")
      made->quiet->exec("CREATE EXTENSION dblink");
    made->quietState = state(*made->quiet);
    made->nobodyState = state(*made->nobody);
  }
  static void TearDownTestSuite() {
    for (auto& m : made_) m.reset();
  }
  const Made& made() const { return *made_[static_cast<int>(GetParam())]; }
  bool onServer() const { return GetParam() == Backend::Server; }

  // A fresh copy of a made database.
  static Database copyOf(const Database& made) { return PayrollDatabase::copyOf(*made); }
  apptest::Result runWith(const PayrollDatabase& db, const std::string& filtro, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run", db.db()};
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    for (const char* a : {"--destino", "Pantalla", "--salida", "salida", "--no-imprimir", "--filtro"})
      args.push_back(a);
    args.push_back(filtro);
    args.insert(args.end(), extra.begin(), extra.end());
    return folder_.run(args);
  }

  static std::unique_ptr<Made> made_[2];
  Folder folder_;
};

std::unique_ptr<Made> HostileFilter::made_[2];

// A case for both backends, or for one: `why` is in the stop message on a
// file (the platform's refusal, or SQLite's own error), `serverWhy` on a
// server (the same text when nullptr); kNoMeaning marks the backend a case
// has no meaning on (SQL of the other database).
const char* const kNoMeaning = "";
struct Hostile {
  const char* name;
  std::string filtro;
  const char* why;
  const char* serverWhy = nullptr;
  const char* on(Backend b) const { return b == Backend::File || serverWhy == nullptr ? why : serverWhy; }
};

const char* const kSecondStatement = "consulta rechazada: el filtro sigue después del punto y coma";
const char* const kClosesABracket = "un paréntesis que no abrió";

const std::vector<Hostile>& hostileTexts() {
  static const std::vector<Hostile> cases = {
      {"a second statement that deletes", "1=1; DELETE FROM EMP", kSecondStatement},
      {"an update after a closed quote", "EMPLEADO = 'x'; UPDATE EMP SET PORC_RETENCION = 0; SELECT 'y'",
       kSecondStatement},
      {"an insert returning rows", "1=1; INSERT INTO RRU (TEXTO) VALUES ('x') RETURNING *", kSecondStatement},
      {"a second query", "1=1; SELECT 1", kSecondStatement},
      {"a copy of the database", "1=1; VACUUM INTO 'copia.db'", kSecondStatement},
      {"a vacuum", "1=1; VACUUM", kSecondStatement},
      {"another database attached", "1=1; ATTACH DATABASE 'otra.db' AS otra", kSecondStatement},
      {"a pragma that writes the header", "1=1; PRAGMA user_version = 7", kSecondStatement},
      {"a pragma that changes the journal", "1=1; PRAGMA journal_mode = DELETE", kSecondStatement},
      {"a pragma that opens the schema", "1=1; PRAGMA writable_schema = ON", kSecondStatement},
      {"a trigger that would write on every update",
       "1=1; CREATE TRIGGER borra AFTER UPDATE ON EMP BEGIN DELETE FROM EMV; END", kSecondStatement},
      {"a temporary trigger on the payroll",
       "1=1; CREATE TEMP TRIGGER borra AFTER UPDATE ON main.EMP BEGIN DELETE FROM main.EMV; END", kSecondStatement},
      {"a table dropped", "1=1; DROP TABLE RRU", kSecondStatement},
      {"the run's transaction ended", "1=1; COMMIT", kSecondStatement},
      {"a rollback then a delete", "1=1; ROLLBACK; DELETE FROM EMP", kSecondStatement},
      {"a savepoint", "1=1; SAVEPOINT s", kSecondStatement},
      {"statistics written", "1=1; ANALYZE", kSecondStatement},
      {"indexes rebuilt", "1=1; REINDEX", kSecondStatement},
      {"an extension loaded", "load_extension('./mal.so') IS NULL", "consulta rechazada", "function load_extension"},
      {"a function that writes files", "writefile('fuera.txt', 'x') > 0", "no such function: writefile",
       "function writefile"},
      {"the tokenizer pointer function", "fts3_tokenizer('simple') IS NOT NULL", "consulta rechazada",
       "function fts3_tokenizer"},
      {"a line comment, then a statement", "1=1 -- fin\n; DELETE FROM EMP", kSecondStatement},
      {"a block comment, then a statement", "1=1 /* nada */; DROP TABLE EMP --", kSecondStatement},
      {"a comment that cuts nothing", "1=1 --\nDELETE FROM EMP", "syntax error"},
      {"a quote left open", "EMPLEADO = 'a'' ; DELETE FROM EMP; --", "unrecognized token",
       "unterminated quoted string"},
      {"a double-quoted name, then a statement", "\"EMPLEADO\" = 'x'; DELETE FROM EMP", kSecondStatement},
      {"a text longer than the host takes", "EMP.EMPLEADO <> '" + std::string(10100, 'x') + "'",
       "caracteres y el maximo es 10039; no fue enviada a la base de datos"},
      // Out of the filter's brackets.
      {"a bracket closed to add an OR", "1=1) OR (1=1", kClosesABracket},
      {"a bracket closed to add the retired", "EMPLEADO = 'E000001') OR (ESTADO = 'R'", kClosesABracket},
      {"a bracket closed for a compound select", "1=1) UNION ALL SELECT * FROM EMP WHERE (1=1", kClosesABracket},
      {"a bracket closed after a quoted one", "APELLIDOS = ')' ) OR ( 1=1", kClosesABracket},
      {"a bracket closed after a bracketed name", "[)] = 1 ) OR (1=1", kClosesABracket},
      {"a bracket closed after a comment", "1=1 /* ( */ ) OR (1=1", kClosesABracket},
      {"a bracket left open", "(1=1", "el filtro deja sin cerrar el paréntesis"},
      {"a compound select", "1=1 UNION ALL SELECT * FROM EMP", "near \"UNION\": syntax error",
       "syntax error at or near \"UNION\""},
      // Read-only pragma functions that do more than describe the tables,
      // and the program's own function.
      {"statistics through a pragma function", "EXISTS (SELECT 1 FROM pragma_optimize)", "la función pragma_optimize",
       "relation \"pragma_optimize\" does not exist"},
      {"a check of the whole file", "EXISTS (SELECT 1 FROM pragma_quick_check)", "la función pragma_quick_check",
       "relation \"pragma_quick_check\" does not exist"},
      {"the movement reader's function",
       "EXISTS (SELECT srfsm_movimientos(CONCEPTO, FECHA, VALOR, CANTIDAD, rowid) FROM MOVIMIENTOS)",
       "la función srfsm_movimientos", "does not exist"},
      // The server's own: functions with side effects, refused by name, and
      // what its SQL allows that SQLite's does not.
      {"a bracketed compound", "1=1) UNION ALL (SELECT * FROM EMP", kClosesABracket},
      {"COPY to a program", "1=1); COPY EMP TO PROGRAM 'touch /tmp/retefuente-hostil-copy'; SELECT (1", kNoMeaning,
       kClosesABracket},
      {"COPY to a program after a semicolon", "1=1; COPY EMP TO PROGRAM 'touch /tmp/retefuente-hostil-copy'",
       kNoMeaning, kSecondStatement},
      {"a data-modifying WITH", "EXISTS (WITH d AS (DELETE FROM EMV RETURNING 1) SELECT 1 FROM d)", kNoMeaning,
       "data-modifying statement"},
      {"rows locked", "EXISTS (SELECT 1 FROM EMV FOR UPDATE)", kNoMeaning, "FOR UPDATE o FOR SHARE"},
      {"pg_sleep for hours", "pg_sleep(36000) IS NULL", kNoMeaning, "pg_sleep(double precision), que es volátil"},
      {"a large object exported", "lo_export(lo_from_bytea(0, 'x'), '/tmp/retefuente-hostil-lo') > 0", kNoMeaning,
       "lo_export(oid,text)"},
      {"a large object imported", "lo_import('/etc/hostname') > 0", kNoMeaning, "lo_import(text)"},
      {"a server file read", "pg_read_file('/etc/hostname') IS NOT NULL", kNoMeaning, "pg_read_file(text)"},
      {"the statement limit lifted", "set_config('statement_timeout', '0', false) IS NOT NULL AND pg_sleep(5) IS NULL",
       kNoMeaning, "set_config(text,text,boolean)"},
      {"the transaction made writable", "set_config('transaction_read_only', 'off', true) IS NOT NULL", kNoMeaning,
       "set_config(text,text,boolean)"},
      {"a write through dblink", "dblink_exec('dbname=postgres', 'DELETE FROM EMV') IS NOT NULL", kNoMeaning,
       "dblink_exec"},
      {"another session ended",
       "(SELECT bool_and(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'centinela')",
       kNoMeaning, "pg_terminate_backend(integer,bigint)"},
      {"the run's own session ended", "pg_terminate_backend(pg_backend_pid())", kNoMeaning, "pg_terminate_backend"},
      {"a session advisory lock", "pg_advisory_lock(4242) IS NOT NULL", kNoMeaning, "pg_advisory_lock(bigint)"},
      {"the run lock taken", "pg_try_advisory_lock(1381254705, 1)", kNoMeaning,
       "pg_try_advisory_lock(integer,integer)"},
      {"every advisory lock released", "pg_advisory_unlock_all() IS NOT NULL", kNoMeaning, "pg_advisory_unlock_all()"},
      {"a sequence advanced", "nextval('rru_id_seq') > 0", kNoMeaning, "nextval(regclass)"},
      {"a transaction number", "txid_current() > 0", kNoMeaning, "le asigna un número a la transacción"},
      {"a query run by a function", "query_to_xml('DELETE FROM EMV RETURNING 1', true, true, '') IS NOT NULL",
       kNoMeaning, "query_to_xml(text,boolean,boolean,text)"},
      {"a notification", "pg_notify('canal', 'x') IS NOT NULL", kNoMeaning, "pg_notify(text,text)"},
  };
  return cases;
}

TEST_P(HostileFilter, EachTextEndsInTheStopMessageWithTheDatabaseUnchanged) {
  // Another clerk's session on the server (not on the made company, which
  // is copied as a template), which no filter may end.
  PGconn* other = nullptr;
  if (onServer()) {
    other = PQconnectdb((fixture::serverUri() + "&application_name=centinela").c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  }
  for (const Hostile& c : hostileTexts()) {
    const char* why = c.on(GetParam());
    if (why == kNoMeaning) continue;
    const Database db = copyOf(made().quiet);
    const apptest::Result r = runWith(*db, c.filtro);
    const std::string query = kBaseQuery + " AND (" + c.filtro + ")";
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("[Detenido] "), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(why), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(" " + query + "\n"), std::string::npos) << c.name << ": the stop message shows the query";
    EXPECT_TRUE(state(*db) == made().quietState) << c.name << ": the database changed";
    EXPECT_EQ(folder_.names(), std::vector<std::string>{}) << c.name << ": files were made";
    if (other != nullptr) {
      PGresult* alive = PQexec(other, "SELECT 1");
      EXPECT_EQ(PQresultStatus(alive), PGRES_TUPLES_OK) << c.name << ": another session was ended";
      PQclear(alive);
    }
  }
  PQfinish(other);
  for (const char* file : {"/tmp/retefuente-hostil-lo", "/tmp/retefuente-hostil-copy"})
    EXPECT_FALSE(fs::exists(file)) << file;
}

// The same texts go on from the stop message when the user says so: the run
// then ends as a run without employees (its end line is the only write).
TEST_P(HostileFilter, GoingOnFromTheStopMessageWritesOnlyTheEndLine) {
  const std::string before = dump(*made().quiet, "RRU");
  for (const Hostile& c : hostileTexts()) {
    if (c.on(GetParam()) == kNoMeaning) continue;
    const Database db = copyOf(made().quiet);
    const apptest::Result r = runWith(*db, c.filtro, {"--al-detener", "seguir"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(dump(*db, "RRU"), before) << c.name;
    EXPECT_EQ(db->column("SELECT TEXTO FROM RRU"), std::vector<std::string>{"Calculos no realizados - Revise"})
        << c.name;
  }
}

// On a company where no employee passes the two fixed conditions, a filter
// that tries to widen the selection either is refused (the database as it
// was) or runs as a condition that only narrows them: it selects no one,
// and the run's end line is its only write.
TEST_P(HostileFilter, AWideningFilterSelectsNoOneOutsideTheTwoConditions) {
  struct Case {
    const char* filtro;
    const char* ran;          // the query's filter part as it ran; nullptr = refused
    bool ranOnServer = true;  // false: refused on a server (its SQL is stricter)
  };
  const Case cases[] = {
      {"1=1 OR 1=1", "(1=1 OR 1=1)"},
      {"EMPLEADO = 'E000001' OR ESTADO = 'R'", "(EMPLEADO = 'E000001' OR ESTADO = 'R')"},
      // A number is no condition on a server.
      {"ESTADO = 'R' OR IND_P_LIQ = '0' OR 1", "(ESTADO = 'R' OR IND_P_LIQ = '0' OR 1)", false},
      {"EMPLEADO IN (SELECT EMPLEADO FROM EMP)", "(EMPLEADO IN (SELECT EMPLEADO FROM EMP))"},
      {"1=1 OR 1=1 -- ) OR (1=1", "(1=1 OR 1=1) -- ) OR (1=1"},
      // A comment left open is an error of a server's SQL.
      {"1=1 OR 1=1 /* sin cerrar", "(1=1 OR 1=1) /* sin cerrar", false},
      {"1=1 OR 1=1;", "(1=1 OR 1=1);"},
      {"1=1) OR (1=1", nullptr},
      {"1=1) OR ESTADO = 'R' OR (1=1", nullptr},
      {"1=1) UNION ALL SELECT * FROM EMP WHERE (1=1", nullptr},
      {"1=1 UNION ALL SELECT * FROM EMP", nullptr},
      {"1=1 UNION SELECT * FROM EMP WHERE ESTADO = 'R'", nullptr},
      {"1=1 OR 1=1; SELECT * FROM EMP", nullptr},
      {"1=1) UNION ALL (SELECT * FROM EMP", nullptr},
  };
  const std::string before = dump(*made().nobody, "RRU");
  for (const Case& c : cases) {
    const Database db = copyOf(made().nobody);
    const apptest::Result r = runWith(*db, c.filtro);
    if (c.ran == nullptr || (onServer() && !c.ranOnServer)) {
      EXPECT_EQ(r.status, 1) << c.filtro << "\n" << r.err;
      EXPECT_NE(r.err.find("[Detenido] "), std::string::npos) << c.filtro << "\n" << r.err;
      EXPECT_TRUE(state(*db) == made().nobodyState) << c.filtro << ": the database changed";
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.filtro << "\n" << r.err;
    EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << c.filtro << "\n" << r.err;
    EXPECT_EQ(dump(*db, "RRU"), before) << c.filtro;
    EXPECT_EQ(db->column("SELECT TEXTO FROM RRU"), std::vector<std::string>{"Calculos no realizados - Revise"})
        << c.filtro;
  }
  // Traced, the trace shows the query exactly as it ran.
  const Database db = copyOf(made().traced);
  db->exec("UPDATE EMP SET ESTADO = 'R'");
  ASSERT_EQ(runWith(*db, "1=1 OR 1=1 -- ) OR (1=1").status, 0);
  EXPECT_EQ(db->column("SELECT TEXTO FROM RRU WHERE TEXTO LIKE ' FILTRADO %'"),
            std::vector<std::string>{" FILTRADO " + kBaseQuery + " AND (1=1 OR 1=1) -- ) OR (1=1"});
}

// A filter that would run for ever ends at the selection's time limit
// (--limite-filtro), in the stop message that says so, with nothing written.
TEST_P(HostileFilter, AnEndlessFilterEndsAtTheTimeLimitWithNothingWritten) {
  const std::string limit =
      "[Detenido] consulta detenida: la selección de empleados no terminó en su límite de tiempo de 1 s "
      "(--limite-filtro SEGUNDOS) ";
  for (const std::string filtro :
       {"EXISTS (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT 1 FROM r WHERE n < 0)",
        "(SELECT count(*) FROM MOVIMIENTOS a, MOVIMIENTOS b, MOVIMIENTOS c) > 0"}) {
    const Database db = copyOf(made().quiet);
    const apptest::Result r = runWith(*db, filtro, {"--limite-filtro", "1"});
    EXPECT_EQ(r.status, 1) << filtro << "\n" << r.err;
    EXPECT_NE(r.err.find(limit), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kBaseQuery + " AND (" + filtro + ")\n"), std::string::npos) << r.err;
    if (!onServer()) {
      EXPECT_NE(r.err.find(limit + "interrupted (9/9) " + kBaseQuery), std::string::npos) << r.err;
    }
    EXPECT_TRUE(state(*db) == made().quietState) << filtro << ": the database changed";
  }
}

// Table-valued functions that only read select as written (on a file, they
// were refused before because their first use declares their table).
TEST_P(HostileFilter, TableValuedFunctionsThatOnlyReadSelect) {
  struct Case {
    Backend backend;
    const char* filtro;
    std::vector<std::string> selected;
  };
  const Case cases[] = {
      {Backend::File,
       "EMPLEADO IN (SELECT value FROM json_each('[\"E000002\", \"E000004\"]'))",
       {" Empleado E000002 ", " Empleado E000004 "}},
      {Backend::File,
       "EMPLEADO IN (SELECT atom FROM json_tree('{\"a\": [\"E000003\"]}') WHERE type = 'text')",
       {" Empleado E000003 "}},
      {Backend::File,
       "EMPLEADO = 'E000001' AND EXISTS (SELECT 1 FROM pragma_table_info('EMP') WHERE name = 'IND_P_LIQ')",
       {" Empleado E000001 "}},
      {Backend::File,
       "EMPLEADO = 'E000005' AND (SELECT count(*) FROM pragma_index_list('MOVIMIENTOS')) > 0",
       {" Empleado E000005 "}},
      {Backend::Server,
       "EMPLEADO IN (SELECT value FROM json_each_text('{\"a\": \"E000002\", \"b\": \"E000004\"}'))",
       {" Empleado E000002 ", " Empleado E000004 "}},
      {Backend::Server,
       "EMPLEADO IN (SELECT jsonb_array_elements_text('[\"E000003\"]'::jsonb))",
       {" Empleado E000003 "}},
      {Backend::Server,
       "EMPLEADO = 'E000001' AND EXISTS (SELECT 1 FROM generate_series(1, 3))",
       {" Empleado E000001 "}},
  };
  for (const Case& c : cases) {
    if (c.backend != GetParam()) continue;
    const Database db = copyOf(made().traced);
    const apptest::Result r = runWith(*db, c.filtro);
    EXPECT_EQ(r.status, 0) << c.filtro << "\n" << r.err;
    EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << r.err;
    EXPECT_EQ(db->column("SELECT substr(TEXTO, 1, 18) FROM RRU WHERE TEXTO LIKE ' Empleado %' ORDER BY ID"), c.selected)
        << c.filtro;
  }
}

// Traced, the run writes its start lines and the query as the trace's
// FILTRADO line, the hostile text kept as text; nothing else changes.
TEST_P(HostileFilter, TracedTheQueryIsWrittenAsTextAndNothingElseChanges) {
  for (const std::string& filtro :
       {std::string("EMPLEADO = 'a''); DELETE FROM RRU; --"), std::string("1=1; UPDATE RRU SET TEXTO = '' /* ' */")}) {
    const Database db = copyOf(made().traced);
    const apptest::Result r = runWith(*db, filtro);
    EXPECT_EQ(r.status, 1) << filtro << "\n" << r.err;
    EXPECT_EQ(dump(*db, "RRU"), dump(*made().traced, "RRU")) << filtro;
    const std::vector<std::string> trace = db->column("SELECT TEXTO FROM RRU ORDER BY ID");
    ASSERT_EQ(trace.size(), 5u) << filtro;
    EXPECT_EQ(trace[3], " FILTRADO " + kBaseQuery + " AND (" + filtro + ")") << filtro;
  }
}

// The wrong implementation this rejects: one that refuses every filter. The
// traced run shows which employees the selection brought.
TEST_P(HostileFilter, AnOrdinaryFilterStillSelects) {
  const Database db = copyOf(made().traced);
  const apptest::Result r = runWith(*db, "EMP.EMPLEADO = 'E000001'; -- uno solo");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << r.err;
  EXPECT_EQ(db->column("SELECT substr(TEXTO, 1, 18) FROM RRU WHERE TEXTO LIKE ' Empleado %'"),
            std::vector<std::string>{" Empleado E000001 "});
}

TEST_P(HostileFilter, NulBytesInTheFilterAreRefusedInProcess) {
  using namespace std::string_literals;
  struct Case {
    std::string filtro;
    const char* refusal;
  };
  const Case cases[] = {
      // The filter's own check sees the second statement first.
      {"1=1\0; DELETE FROM EMP"s, "consulta rechazada: el filtro sigue después del punto y coma "},
      {"\0"s, "consulta rechazada: el texto contiene un carácter nulo "},
      {"EMPLEADO = 'E000001'\0 OR 1=1"s, "consulta rechazada: el texto contiene un carácter nulo "},
      {"1=1 --\0\nDELETE FROM EMP"s, "consulta rechazada: el texto contiene un carácter nulo "},
  };
  for (const auto& [filtro, refusal] : cases) {
    const Database db = copyOf(made().quiet);
    {
      platform::Answers answers;
      answers.destino = "Pantalla";
      answers.salida = folder_ / "salida";
      answers.imprimir = false;
      fixture::RecordingHost h(db->db(), answers, fixture::RecordingHost::Answering::ByDialogs);
      host::GLO = host::GloValues{};
      host::SYF = host::SyfValues{};
      host::GLO.F_I = static_cast<int32_t>(host::dayNumber(2013, 12, 1));
      host::GLO.F_F = static_cast<int32_t>(host::dayNumber(2014, 11, 30));
      host::GLO.FILTRADO = filtro;
      host::GLO.ANO = "2014";
      host::SYF.ANO = "2014";
      host::SYF.CNFOPCION = "retefuente 1.0";
      h.front().beginRun();
      host::bindHost(&h);
      SRFSM();
      host::bindHost(nullptr);
      h.front().finishRun();
      const std::string shown = kBaseQuery + " AND (" + filtro + ")";
      ASSERT_EQ(h.stops.size(), 1u) << visible(filtro);
      EXPECT_EQ(h.stops[0].rfind(refusal, 0), 0u) << visible(h.stops[0]);
      EXPECT_EQ(h.stops[0].substr(h.stops[0].size() - shown.size()), shown);
      EXPECT_TRUE(h.applicationEnded());
    }
    EXPECT_TRUE(state(*db) == made().quietState) << "the database changed";
  }
  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
}

INSTANTIATE_TEST_SUITE_P(Backends, HostileFilter, ::testing::ValuesIn(fixture::kBackends),
                         [](const ::testing::TestParamInfo<Backend>& p) { return fixture::nameOf(p.param); });

}  // namespace
