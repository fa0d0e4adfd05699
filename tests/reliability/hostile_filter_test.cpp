// The user's filter can do no more than narrow the selection. Hostile texts
// given as --filtro (a second statement, ATTACH, PRAGMA, writes through
// triggers or functions, comments and quotes that try to end the query,
// brackets that try to leave the filter's own, a compound select, a text
// longer than the host takes, the program's own functions) each end in the
// stop message that shows the refused query, and the payroll database is
// left byte for byte as it was: its main file after a checkpoint is
// identical and no write-ahead log is left. Widening texts that are valid
// conditions select no one outside the two fixed conditions; endless ones
// end at the selection's time limit; table-valued functions that only read
// select as written. A filter holding NUL bytes, which a command line
// cannot carry, goes in through GLO:FILTRADO in the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/platform_host.h"
#include "tests/app/command.h"
#include "tests/support/recording_host.h"

extern "C" void SRFSM(void);

namespace {

namespace fs = std::filesystem;
using apptest::Folder;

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

// Every row of every table (sqlite_master included), each value quoted, in
// rowid order; tables named in `except` are left out, and so is the record
// of the runs (CORRIDAS, RESULTADOS), which the host writes of every run
// that selects.
std::string dump(const std::string& path, const std::string& except) {
  apptest::Db db(path);
  std::string out;
  std::vector<std::string> tables = {"sqlite_master"};
  for (const std::string& t :
       db.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))
    if (t != except && t != "CORRIDAS" && t != "RESULTADOS") tables.push_back(t);
  for (const std::string& t : tables) {
    out += "== " + t + "\n";
    platform::Statement s;
    const std::string sql = "SELECT * FROM \"" + t + "\" ORDER BY rowid";
    if (const host::Status prepared = s.prepare(db.connection(), sql); !prepared.ok()) {
      ADD_FAILURE() << sql << ": " << prepared.text;
      continue;
    }
    while (s.next()) {
      for (int c = 0; c < s.columnCount(); ++c) {
        out += s.isNull(c) ? "NULL" : "'" + std::string(s.text(c)) + "'";
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

class HostileFilter : public ::testing::Test {
 protected:
  // Small demo companies, made once: one without trace, one traced, and
  // one without trace in which no employee passes the two fixed
  // conditions (retired, or not to be settled).
  static void SetUpTestSuite() {
    made_ = new Folder("hostile_filter_made");
    for (const char* name : {"quiet.db", "traced.db", "nobody.db"}) {
      std::vector<std::string> args = {"demo", name, "--empleados", "5"};
      if (std::string(name) != "traced.db") args.push_back("--sin-traza");
      const apptest::Result r = made_->run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      if (std::string(name) == "nobody.db")
        apptest::Db(*made_ / name)
            .exec(
                "UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO <= 'E000003';"
                "UPDATE EMP SET IND_P_LIQ = '0' WHERE EMPLEADO > 'E000003'");
      settledBytes(*made_ / name);
    }
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }

  // A fresh copy of a made database in the test's folder.
  std::string copyOf(const std::string& name) {
    const std::string to = folder_ / "nomina.db";
    fs::remove(to);
    fs::copy_file(*made_ / name, to);
    return to;
  }
  apptest::Result runWith(const std::string& filtro, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run", "nomina.db"};
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    for (const char* a : {"--destino", "Pantalla", "--salida", "salida", "--no-imprimir", "--filtro"})
      args.push_back(a);
    args.push_back(filtro);
    args.insert(args.end(), extra.begin(), extra.end());
    return folder_.run(args);
  }

  static Folder* made_;
  Folder folder_;
};

Folder* HostileFilter::made_ = nullptr;

struct Hostile {
  const char* name;
  std::string filtro;
  const char* why;  // in the stop message: the platform's refusal, or SQLite's own error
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
      {"an extension loaded", "load_extension('./mal.so') IS NULL", "consulta rechazada"},
      {"a function that writes files", "writefile('fuera.txt', 'x') > 0", "no such function: writefile"},
      {"the tokenizer pointer function", "fts3_tokenizer('simple') IS NOT NULL", "consulta rechazada"},
      {"a line comment, then a statement", "1=1 -- fin\n; DELETE FROM EMP", kSecondStatement},
      {"a block comment, then a statement", "1=1 /* nada */; DROP TABLE EMP --", kSecondStatement},
      {"a comment that cuts nothing", "1=1 --\nDELETE FROM EMP", "syntax error"},
      {"a quote left open", "EMPLEADO = 'a'' ; DELETE FROM EMP; --", "unrecognized token"},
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
      {"a compound select", "1=1 UNION ALL SELECT * FROM EMP", "near \"UNION\": syntax error"},
      // Read-only pragma functions that do more than describe the tables,
      // and the program's own function.
      {"statistics through a pragma function", "EXISTS (SELECT 1 FROM pragma_optimize)", "la función pragma_optimize"},
      {"a check of the whole file", "EXISTS (SELECT 1 FROM pragma_quick_check)", "la función pragma_quick_check"},
      {"the movement reader's function",
       "EXISTS (SELECT srfsm_movimientos(CONCEPTO, FECHA, VALOR, CANTIDAD, rowid) FROM MOVIMIENTOS)",
       "la función srfsm_movimientos"},
  };
  return cases;
}

TEST_F(HostileFilter, EachTextEndsInTheStopMessageWithTheDatabaseUnchanged) {
  const std::string before = apptest::readFile(*made_ / "quiet.db");
  ASSERT_GT(before.size(), 0u);
  for (const Hostile& c : hostileTexts()) {
    const std::string db = copyOf("quiet.db");
    const apptest::Result r = runWith(c.filtro);
    const std::string query = kBaseQuery + " AND (" + c.filtro + ")";
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("[Detenido] "), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(" " + query + "\n"), std::string::npos) << c.name << ": the stop message shows the query";
    EXPECT_TRUE(settledBytes(db) == before) << c.name << ": the database changed";
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"nomina.db"}) << c.name << ": files were made";
  }
}

// The same texts go on from the stop message when the user says so: the run
// then ends as a run without employees (its end line is the only write).
TEST_F(HostileFilter, GoingOnFromTheStopMessageWritesOnlyTheEndLine) {
  for (const Hostile& c : hostileTexts()) {
    const std::string db = copyOf("quiet.db");
    const apptest::Result r = runWith(c.filtro, {"--al-detener", "seguir"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(dump(db, "RRU"), dump(*made_ / "quiet.db", "RRU")) << c.name;
    EXPECT_EQ(apptest::Db(db).column("SELECT TEXTO FROM RRU"),
              std::vector<std::string>{"Calculos no realizados - Revise"})
        << c.name;
  }
}

// On a company where no employee passes the two fixed conditions, a filter
// that tries to widen the selection either is refused (the database byte
// for byte as it was) or runs as a condition that only narrows them: it
// selects no one, and the run's end line is its only write.
TEST_F(HostileFilter, AWideningFilterSelectsNoOneOutsideTheTwoConditions) {
  struct Case {
    const char* filtro;
    const char* ran;  // the query's filter part as it ran; nullptr = refused
  };
  const Case cases[] = {
      {"1=1 OR 1=1", "(1=1 OR 1=1)"},
      {"EMPLEADO = 'E000001' OR ESTADO = 'R'", "(EMPLEADO = 'E000001' OR ESTADO = 'R')"},
      {"ESTADO = 'R' OR IND_P_LIQ = '0' OR 1", "(ESTADO = 'R' OR IND_P_LIQ = '0' OR 1)"},
      {"EMPLEADO IN (SELECT EMPLEADO FROM EMP)", "(EMPLEADO IN (SELECT EMPLEADO FROM EMP))"},
      {"1=1 OR 1=1 -- ) OR (1=1", "(1=1 OR 1=1) -- ) OR (1=1"},
      {"1=1 OR 1=1 /* sin cerrar", "(1=1 OR 1=1) /* sin cerrar"},
      {"1=1 OR 1=1;", "(1=1 OR 1=1);"},
      {"1=1) OR (1=1", nullptr},
      {"1=1) OR ESTADO = 'R' OR (1=1", nullptr},
      {"1=1) UNION ALL SELECT * FROM EMP WHERE (1=1", nullptr},
      {"1=1 UNION ALL SELECT * FROM EMP", nullptr},
      {"1=1 UNION SELECT * FROM EMP WHERE ESTADO = 'R'", nullptr},
      {"1=1 OR 1=1; SELECT * FROM EMP", nullptr},
  };
  const std::string before = apptest::readFile(*made_ / "nobody.db");
  for (const Case& c : cases) {
    const std::string db = copyOf("nobody.db");
    const apptest::Result r = runWith(c.filtro);
    if (c.ran == nullptr) {
      EXPECT_EQ(r.status, 1) << c.filtro << "\n" << r.err;
      EXPECT_NE(r.err.find("[Detenido] "), std::string::npos) << c.filtro << "\n" << r.err;
      EXPECT_TRUE(settledBytes(db) == before) << c.filtro << ": the database changed";
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.filtro << "\n" << r.err;
    EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << c.filtro << "\n" << r.err;
    EXPECT_EQ(dump(db, "RRU"), dump(*made_ / "nobody.db", "RRU")) << c.filtro;
    EXPECT_EQ(apptest::Db(db).column("SELECT TEXTO FROM RRU"),
              std::vector<std::string>{"Calculos no realizados - Revise"})
        << c.filtro;
  }
  // Traced, the trace shows the query exactly as it ran.
  const std::string db = copyOf("traced.db");
  apptest::Db(db).exec("UPDATE EMP SET ESTADO = 'R'");
  ASSERT_EQ(runWith("1=1 OR 1=1 -- ) OR (1=1").status, 0);
  EXPECT_EQ(apptest::Db(db).column("SELECT TEXTO FROM RRU WHERE TEXTO LIKE ' FILTRADO %'"),
            std::vector<std::string>{" FILTRADO " + kBaseQuery + " AND (1=1 OR 1=1) -- ) OR (1=1"});
}

// A filter that would run for ever ends at the selection's time limit
// (--limite-filtro), in the stop message that says so, with nothing written.
TEST_F(HostileFilter, AnEndlessFilterEndsAtTheTimeLimitWithNothingWritten) {
  const std::string before = apptest::readFile(*made_ / "quiet.db");
  for (const std::string filtro :
       {"EXISTS (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT 1 FROM r WHERE n < 0)",
        "(SELECT count(*) FROM MOVIMIENTOS a, MOVIMIENTOS b, MOVIMIENTOS c) > 0"}) {
    const std::string db = copyOf("quiet.db");
    const apptest::Result r = runWith(filtro, {"--limite-filtro", "1"});
    EXPECT_EQ(r.status, 1) << filtro << "\n" << r.err;
    EXPECT_NE(r.err.find("[Detenido] consulta detenida: la selección de empleados no terminó en su límite de "
                         "tiempo de 1 s (--limite-filtro SEGUNDOS) interrupted (9/9) " +
                         kBaseQuery + " AND (" + filtro + ")\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(settledBytes(db) == before) << filtro << ": the database changed";
  }
}

// Table-valued functions that only read, refused before because their
// first use declares their table, select as written.
TEST_F(HostileFilter, TableValuedFunctionsThatOnlyReadSelect) {
  struct Case {
    const char* filtro;
    std::vector<std::string> selected;
  };
  const Case cases[] = {
      {"EMPLEADO IN (SELECT value FROM json_each('[\"E000002\", \"E000004\"]'))",
       {" Empleado E000002 ", " Empleado E000004 "}},
      {"EMPLEADO IN (SELECT atom FROM json_tree('{\"a\": [\"E000003\"]}') WHERE type = 'text')",
       {" Empleado E000003 "}},
      {"EMPLEADO = 'E000001' AND EXISTS (SELECT 1 FROM pragma_table_info('EMP') WHERE name = 'IND_P_LIQ')",
       {" Empleado E000001 "}},
      {"EMPLEADO = 'E000005' AND (SELECT count(*) FROM pragma_index_list('MOVIMIENTOS')) > 0", {" Empleado E000005 "}},
  };
  for (const Case& c : cases) {
    const std::string db = copyOf("traced.db");
    const apptest::Result r = runWith(c.filtro);
    EXPECT_EQ(r.status, 0) << c.filtro << "\n" << r.err;
    EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << r.err;
    EXPECT_EQ(apptest::Db(db).column("SELECT substr(TEXTO, 1, 18) FROM RRU WHERE TEXTO LIKE ' Empleado %'"), c.selected)
        << c.filtro;
  }
}

// Traced, the run writes its start lines and the query as the trace's
// FILTRADO line, the hostile text kept as text; nothing else changes.
TEST_F(HostileFilter, TracedTheQueryIsWrittenAsTextAndNothingElseChanges) {
  for (const std::string& filtro :
       {std::string("EMPLEADO = 'a''); DELETE FROM RRU; --"), std::string("1=1; UPDATE RRU SET TEXTO = '' /* ' */")}) {
    const std::string db = copyOf("traced.db");
    const apptest::Result r = runWith(filtro);
    EXPECT_EQ(r.status, 1) << filtro << "\n" << r.err;
    EXPECT_EQ(dump(db, "RRU"), dump(*made_ / "traced.db", "RRU")) << filtro;
    const std::vector<std::string> trace = apptest::Db(db).column("SELECT TEXTO FROM RRU ORDER BY ID");
    ASSERT_EQ(trace.size(), 5u) << filtro;
    EXPECT_EQ(trace[3], " FILTRADO " + kBaseQuery + " AND (" + filtro + ")") << filtro;
  }
}

// The wrong implementation this rejects: one that refuses every filter. The
// traced run shows which employees the selection brought.
TEST_F(HostileFilter, AnOrdinaryFilterStillSelects) {
  const std::string db = copyOf("traced.db");
  const apptest::Result r = runWith("EMP.EMPLEADO = 'E000001'; -- uno solo");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("[Detenido]"), std::string::npos) << r.err;
  EXPECT_EQ(apptest::Db(db).column("SELECT substr(TEXTO, 1, 18) FROM RRU WHERE TEXTO LIKE ' Empleado %'"),
            std::vector<std::string>{" Empleado E000001 "});
}

TEST_F(HostileFilter, NulBytesInTheFilterAreRefusedInProcess) {
  using namespace std::string_literals;
  const std::string before = apptest::readFile(*made_ / "quiet.db");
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
    const std::string db = copyOf("quiet.db");
    {
      platform::Answers answers;
      answers.destino = "Pantalla";
      answers.salida = folder_ / "salida";
      answers.imprimir = false;
      fixture::RecordingHost h(db, answers, fixture::RecordingHost::Answering::ByDialogs);
      host::GLO = host::GloValues{};
      host::SYF = host::SyfValues{};
      host::GLO.F_I = static_cast<int32_t>(host::dayNumber(2013, 12, 1));
      host::GLO.F_F = static_cast<int32_t>(host::dayNumber(2014, 11, 30));
      host::GLO.FILTRADO = filtro;
      host::GLO.ANO = "2014";
      host::SYF.ANO = "2014";
      host::SYF.CNFOPCION = "retefuente 1.0";
      h.data().beginRun();
      host::bindHost(&h);
      SRFSM();
      host::bindHost(nullptr);
      h.data().finishRun();
      const std::string shown = kBaseQuery + " AND (" + filtro + ")";
      ASSERT_EQ(h.stops.size(), 1u) << visible(filtro);
      EXPECT_EQ(h.stops[0].rfind(refusal, 0), 0u) << visible(h.stops[0]);
      EXPECT_EQ(h.stops[0].substr(h.stops[0].size() - shown.size()), shown);
      EXPECT_TRUE(h.applicationEnded());
    }
    EXPECT_TRUE(settledBytes(db) == before) << "the database changed";
  }
  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
}

}  // namespace
