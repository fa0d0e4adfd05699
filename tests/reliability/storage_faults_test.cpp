// Storage faults are reported, never hidden, and lose nothing committed.
//
// The procedure runs in this process (SRFSM, as the application calls it,
// inside the run's frame) on a copy of the demo company, over a storage that
// refuses every write from a chosen moment, as a full disk or a database
// that became read-only would. Whatever the moment and the user's answer to
// the stop message:
// - the database passes its integrity check, and every employee is either
//   posted whole (percentage, procedure, employee variable, trace block) as
//   in the run without faults, or untouched;
// - an employee the faultless run posts and this one left untouched is named
//   among the run's problems (work the database undid);
// - a trace line that could not be written showed the stop message " RRU "
//   + the host's error text (the only stop message of these runs);
// - a read that failed (SQLite meets the full disk while it makes room in
//   its cache) leaves the employee being calculated untouched, and named;
// - the run is never reported as a success (exit status 1 when ended at the
//   stop message, else 3).
// (These faults are a SQLite file's storage, FaultyStorage: they have no
// meaning on a server, whose forms of a failed write follow.)
// Then, through `retefuente run` itself: a failed trace insert answered
// "seguir" exits with 3 and lists it; export files, page images and the
// preview that cannot be written are listed on standard error and leave the
// status at 0. And a write that fails on either backend, in the forms each
// has (a trigger that refuses the Nth variable; on a server also a table the
// run's role cannot write, the server's statement time limit, and the
// connection cut in the middle of the run), ends as a storage fault: named,
// exit status 3, every employee whole or untouched.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/database/database_uri.h"
#include "platform/database/run_review.h"
#include "platform/database/summary_tally.h"
#include "platform/platform_host.h"
#include "tests/app/command.h"
#include "tests/support/backend.h"
#include "tests/support/faulty_vfs.h"
#include "tests/support/recording_host.h"
#include "tests/support/whole_employees.h"

extern "C" void SRFSM(void);

namespace {

using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Value;

using apptest::Db;
using apptest::Folder;
namespace fs = std::filesystem;

// The host keeps the stop messages it shows, answered by the platform's own
// dialogs; `onStop` runs before the answer and `onNextEmployee` before each
// fetch (a test heals the storage there: a disk that someone cleared).
using fixture::RecordingHost;

struct Ran {
  int status = -1;  // as retefuente run would exit
  std::vector<std::string> stops, problems;
  bool summaryCounted = false;  // the run's own summary was compared with its rows'
};

void pragma(platform::PlatformHost& h, const std::string& sql) {
  ASSERT_TRUE(h.data().connection().exec("PRAGMA " + sql).ok()) << sql;
}

// One call of SRFSM as the application makes it, inside the run's frame.
// `prepare` runs on the host before the call (a test shrinks SQLite's page
// cache there, so that SQLite writes while the run inserts and reads, not
// only when it commits, or limits the database's size).
Ran runProcedure(const std::string& db, const std::string& salida, bool goOn,
                 const std::function<void(RecordingHost&)>& prepare = {}) {
  platform::Answers answers;
  answers.destino = "Archivo";
  answers.salida = salida;
  answers.imprimir = false;
  answers.sigueMostrando = true;
  answers.alDetenerSeguir = goOn;
  RecordingHost host(db, answers, RecordingHost::Answering::ByDialogs);
  if (prepare) prepare(host);
  host::GLO.F_I = *host::parseIsoDate("2013-12-01");
  host::GLO.F_F = *host::parseIsoDate("2014-11-30");
  host::GLO.ANO = "2014";
  host::SYF.ANO = "2014";
  host::SYF.CNFOPCION = "retefuente prueba";
  // Recorded, as every run of the application is.
  platform::RunDescription run;
  run.usuario = "prueba", run.version = "prueba";
  run.desde = "2013-12-01", run.hasta = "2014-11-30", run.ano = "2014", run.concepto = "SRF";
  host.data().describeRun(run);
  host.data().beginRun();
  host::bindHost(&host);
  SRFSM();
  host::bindHost(nullptr);
  host.data().finishRecording(host.applicationEnded());
  host.data().finishRun();
  Ran r;
  r.status = host.applicationEnded() ? 1 : host.databaseFailed() ? 3 : 0;
  r.stops = host.stops;
  r.problems = host.problems();
  // The summary the run counted as it stored its rows is the one its rows
  // in the database give, whatever the database undid on the way.
  if (const platform::SummaryTally* counted = host.data().runTally()) {
    host.data().readRecord([&](platform::SqlSession& record) {
      const std::optional<platform::RunInfo> info = platform::runInfo(record, host.data().runNumber());
      if (!info || !counted->matches(*info)) return;
      r.summaryCounted = true;
      const platform::RunSummary read = platform::runSummary(record, *info, 10);
      const platform::RunSummary kept = platform::runSummary(record, *info, *counted, 10);
      EXPECT_EQ(std::tie(kept.run.posted, kept.run.updated, kept.run.leftOut, kept.run.notCalculated, kept.up,
                         kept.down, kept.same, kept.procedureChanges, kept.withoutResult),
                std::tie(read.run.posted, read.run.updated, read.run.leftOut, read.run.notCalculated, read.up,
                         read.down, read.same, read.procedureChanges, read.withoutResult));
      EXPECT_EQ(kept.leftOutBy, read.leftOutBy);
      EXPECT_EQ(kept.notCalculatedBy, read.notCalculatedBy);
      EXPECT_EQ(kept.notUpdatedBy, read.notUpdatedBy);
      ASSERT_EQ(kept.largest.size(), read.largest.size());
      for (size_t i = 0; i < kept.largest.size(); ++i)
        EXPECT_EQ(kept.largest[i].position, read.largest[i].position) << "largest change " << i;
    });
  }
  return r;
}

class StorageFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new Folder("storage_faults");
    // 150 employees: a commit after the first hundred, and the rest at the end.
    const auto made = folder_->run({"demo", "initial.db", "--empleados", "150"});
    ASSERT_EQ(made.status, 0) << made.err;
    Db(*folder_ / "initial.db")
        .exec("UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU; PRAGMA wal_checkpoint(TRUNCATE)");
    const fixture::RunOutcome before = fixture::outcomeOf(*folder_ / "initial.db");
    const std::string ref = fresh("reference.db");
    fixture::FaultyStorage storage;
    const Ran r = runProcedure(ref, *folder_ / "reference", false);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.stops.empty());
    ASSERT_TRUE(r.summaryCounted);
    writes_ = storage.writes();
    whole_ = new fixture::WholeEmployees(before, fixture::outcomeOf(ref));
    ASSERT_GT(fixture::traceBlocks(whole_->reference().trace).size(), 100u);
  }
  static void TearDownTestSuite() {
    delete whole_;
    delete folder_;
  }

  // A copy of the initial database.
  static std::string fresh(const std::string& name) {
    const std::string path = *folder_ / name;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(*folder_ / "initial.db", path);
    return path;
  }

  // Every employee whole or untouched; those the faultless run posts and
  // this one did not are named among the problems. Returns how many
  // employees were posted.
  static size_t expectWholeEmployees(const std::string& path, const Ran& ran, const std::string& what) {
    EXPECT_EQ(Db(path).value("PRAGMA integrity_check"), "ok") << what;
    const std::set<std::string> posted = whole_->check(fixture::outcomeOf(path), what);
    const fixture::RunOutcome &before = whole_->before(), &reference = whole_->reference();
    for (const auto& [code, row] : reference.employees) {
      const bool postedByReference = row != before.employees.at(code);
      if (!posted.count(code) && postedByReference && ran.status == 3 &&
          !Value(ran.problems, Contains(HasSubstr("el cálculo termina como cuando el año no lo tiene")))) {
        EXPECT_THAT(ran.problems, Contains(AnyOf(HasSubstr(" " + code + ","), HasSubstr(" " + code + " ("),
                                                 HasSubstr(code + " no se calcula"))))
            << what << ": " << code << " was not stored and is not named";
      }
    }
    return posted.size();
  }

  static Folder* folder_;
  static fixture::WholeEmployees* whole_;
  static long writes_;
};

Folder* StorageFaults::folder_ = nullptr;
fixture::WholeEmployees* StorageFaults::whole_ = nullptr;
long StorageFaults::writes_ = 0;

TEST_F(StorageFaults, AFullOrReadOnlyDiskAtAnyMomentLosesNothingCommittedAndIsNoSuccess) {
  enum class Fault {
    Storage,  // FaultyStorage refuses every write from a share of the faultless run's writes
    Fills,    // from the employee at a share of the run on, the database cannot grow (max_page_count)
  };
  struct Case {
    const char* name;
    Fault fault;
    double at;              // the share
    int code;               // Storage: SQLITE_FULL, or SQLITE_READONLY (writes then fail as I/O errors)
    bool goOn;              // the answer to the stop message
    int pageCache;          // Storage: 0 = the platform's (SQLite writes when it commits); small: also meanwhile
    bool heal;              // the fault ends: at the first stop message (Fills), at the next employee (Storage)
    bool rruStop;           // the first stop message must be the failed trace insert's
    bool readAhead = true;  // the movements read ahead on a connection of their own
  };
  const Case cases[] = {
      {"read-only from the start", Fault::Storage, 0.0, SQLITE_READONLY, true, 0, false, false},
      {"full at the first commit", Fault::Storage, 0.0, SQLITE_FULL, true, 0, false, false},
      {"full at the last commit, ended", Fault::Storage, 0.6, SQLITE_FULL, false, 0, false, false},
      {"full while running, going on", Fault::Storage, 0.3, SQLITE_FULL, true, 20, false, false},
      {"full while the run reads the movements itself", Fault::Storage, 0.3, SQLITE_FULL, true, 20, false, false,
       false},
      {"read-only while running, ended", Fault::Storage, 0.5, SQLITE_READONLY, false, 20, false, false},
      {"full for a moment", Fault::Storage, 0.4, SQLITE_FULL, true, 20, true, false},
      {"fills after the first commit, going on", Fault::Fills, 0.75, SQLITE_FULL, true, 0, false, true},
      {"fills after the first commit, ended", Fault::Fills, 0.75, SQLITE_FULL, false, 0, false, true},
      {"fills before the first commit, ended", Fault::Fills, 0.2, SQLITE_FULL, false, 0, false, true},
      {"fills and is cleared at the stop message", Fault::Fills, 0.3, SQLITE_FULL, true, 0, true, true},
  };
  int injected = 0, summariesCompared = 0;
  bool readFailureNamed = false;  // a read that failed left its employee untouched, named
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = fresh("faulty.db");
    Ran ran;
    long failures = 0;
    if (c.fault == Fault::Storage) {
      fixture::FaultyStorage storage;
      auto small = [&](RecordingHost& h) {
        if (c.pageCache > 0) pragma(h, "cache_size = " + std::to_string(c.pageCache));
        h.data().setReadAhead(c.readAhead);
      };
      long total = writes_;
      if (c.pageCache > 0) {  // the writes of a run with a small cache, counted afresh
        runProcedure(fresh("probe.db"), *folder_ / "probe", true, small);
        total = storage.writes();
      }
      storage.failWritesAfter(static_cast<long>(c.at * static_cast<double>(total)), c.code);
      ran = runProcedure(db, *folder_ / "faulty", c.goOn, [&](RecordingHost& h) {
        small(h);
        if (c.heal)
          h.onNextEmployee = [&](RecordingHost&) {
            if (storage.failures() > 0) storage.heal();
          };
      });
      failures = storage.failures();
    } else {
      // From the employee at the share of the run on, the database may grow
      // by 3 pages only: every transaction fills it again soon.
      ran = runProcedure(db, *folder_ / "faulty", c.goOn, [&](RecordingHost& h) {
        h.onNextEmployee = [&, fetched = 0](RecordingHost& host) mutable {
          if (++fetched != static_cast<int>(c.at * static_cast<double>(whole_->reference().employees.size()))) return;
          const std::string pages = Db(db).value("PRAGMA page_count");
          pragma(host, "max_page_count = " + std::to_string(std::stol(pages) + 3));
        };
        if (c.heal) h.onStop = [](RecordingHost& host) { pragma(host, "max_page_count = 1000000"); };
      });
      failures = Value(ran.problems, Contains(AnyOf(HasSubstr("de la traza no se pudo escribir en RRU"),
                                                    HasSubstr("de la traza no se pudieron escribir en RRU"))))
                     ? 1
                     : 0;
    }
    ++injected;

    EXPECT_GT(failures, 0) << "the fault was met";
    // Never a success: ended at the stop message, or a failed read or write.
    EXPECT_EQ(ran.status, !c.goOn && !ran.stops.empty() ? 1 : 3);
    for (const std::string& stop : ran.stops)
      EXPECT_EQ(stop.rfind(" RRU ", 0), 0u) << "the only stop messages are the trace writer's: " << stop;
    if (c.rruStop) {
      EXPECT_FALSE(ran.stops.empty()) << "no stop message";
      if (!ran.stops.empty()) {
        EXPECT_EQ(ran.stops.front(), " RRU database or disk is full");
      }
    }
    EXPECT_THAT(ran.problems,
                Contains(AnyOf(HasSubstr("la base de datos deshizo el trabajo desde la última confirmación"),
                               HasSubstr("no quedó guardado: no se pudo leer"))));
    readFailureNamed = readFailureNamed ||
                       Value(ran.problems, Contains(HasSubstr(" no quedó guardado: no se pudo leer MOVIMIENTOS de ")));
    const size_t posted = expectWholeEmployees(db, ran, c.name);
    if (c.heal) {
      EXPECT_GT(posted, 0u) << "once the fault ended the run stored the employees that followed";
    }
    if (c.fault == Fault::Fills && c.at > 0.7) {
      EXPECT_GT(posted, 0u) << "the employees committed before the disk filled are kept";
    }
    RecordProperty(std::string("posted: ") + c.name, static_cast<int>(posted));
    summariesCompared += ran.summaryCounted ? 1 : 0;
  }
  EXPECT_GT(summariesCompared, 0) << "a run that went on past a fault counted its summary as it stored its rows";
  EXPECT_TRUE(readFailureNamed) << "a small page cache makes SQLite write while the run reads";
  RecordProperty("storage_faults", injected);
  std::printf("storage faults injected: %d\n", injected);
}

// Through the command: what the exit status and standard error say.
class StorageFaultsOfTheCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made = f.run({"demo", "empresa.db", "--empleados", "12"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  apptest::Result run(const std::string& destino, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run",        "empresa.db", "--desde",       "2013-12-01",        "--hasta",
                                     "2014-11-30", "--ano",      "2014",          "--destino",         destino,
                                     "--salida",   "out",        "--no-imprimir", "--sigue-mostrando", "si"};
    args.insert(args.end(), extra.begin(), extra.end());
    return f.run(args);
  }
  Folder f;
};

TEST_F(StorageFaultsOfTheCommand, AFailedTraceInsertGoneOnFromExitsWith3AndIsListed) {
  Db(f / "empresa.db")
      .exec(
          "CREATE TRIGGER lleno BEFORE INSERT ON RRU WHEN (SELECT count(*) FROM RRU) >= 30 "
          "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  const auto r = run("Archivo", {"--al-detener", "seguir"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("[Detenido]  RRU disco lleno"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("retefuente run: "), std::string::npos);
  EXPECT_NE(r.err.find(" líneas de la traza no se pudieron escribir en RRU (la primera: '"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("retefuente run: la corrida no guardó en empresa.db todo lo que debía"), std::string::npos)
      << r.err;
  // Going on, the lines are lost and the rest is written.
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) FROM RRU"), "30");
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) > 0 FROM EMP WHERE PORC_RETENCION > 0"), "1");
}

TEST_F(StorageFaultsOfTheCommand, OutputFilesThatCannotBeWrittenAreListedAndTheStatusStays0) {
  struct Case {
    const char* destino;
    const char* blocked;  // made a folder, so that the file cannot be written
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"Archivo",
       "out.syt",
       {"retefuente run: no se pudo crear el archivo de exportación out.syt: es una carpeta",
        " líneas del archivo de exportación out.syt no se pudieron escribir: es una carpeta"}},
      {"MetaFile", "out001.wmf", {"retefuente run: no se pudo copiar ", " a out001.wmf: es una carpeta"}},
      {"MetaFile",
       "out.wsy",
       {"retefuente run: no se pudo crear el índice de las imágenes de página out.wsy: es una carpeta",
        " líneas del índice de las imágenes de página out.wsy no se pudieron escribir: es una carpeta"}},
      {"Pantalla", "out.pdf", {"retefuente run: la vista previa del reporte no se pudo escribir en out.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    for (const std::string& name : f.names())
      if (name.rfind("out", 0) == 0) fs::remove_all(f.path() / name);
    fs::create_directory(f / c.blocked);
    Db(f / "empresa.db").exec("UPDATE EMP SET PORC_RETENCION = -1");
    const auto r = run(c.destino);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& piece : c.expected) EXPECT_NE(r.err.find(piece), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no guardó"), std::string::npos) << r.err;
    EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) > 5 FROM EMP WHERE PORC_RETENCION <> -1"), "1")
        << "the employees are written all the same";
  }
}

using fixture::Backend;
using fixture::PayrollDatabase;
using Database = std::unique_ptr<PayrollDatabase>;

// A write refused in one of the forms each backend has. `file` and
// `server` are the statements that set the fault up (kNoMeaning: the form
// has no meaning on that backend); `cutAfter` ends the run's sessions once
// it has written so many trace lines; `why` is in standard error (on a file
// `fileWhy` when given).
//
// On a file a trigger's refusal is a constraint error, not a storage fault:
// the add-on is told that the variable's add failed and goes on as it does
// on any refused add (its trace says "en add ERROR"), so the employee keeps
// its percentage without the variable; the run names the variables and
// exits with 3. A server writes the employee's records later, in a batch,
// which it refuses whole: those employees are untouched.
const char* const kNoMeaning = nullptr;
struct RefusedWrite {
  const char* name;
  const char* file;
  const char* server;
  const char* why;
  const char* fileWhy = nullptr;
  bool asRole = false;  // the run's role cannot write EMV
  long cutAfter = 0;    // 0: no cut
};

const RefusedWrite kRefusedWrites[] = {
    {"a trigger refuses the 5th variable (on a file, and the rest)",
     "CREATE TRIGGER lleno BEFORE INSERT ON EMV WHEN (SELECT count(*) FROM EMV) >= 4 "
     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END",
     "CREATE SEQUENCE cuenta; CREATE FUNCTION lleno() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
     "IF nextval('cuenta') = 5 THEN RAISE EXCEPTION 'disco lleno'; END IF; RETURN NEW; END $$; "
     "CREATE TRIGGER lleno BEFORE INSERT ON EMV FOR EACH ROW EXECUTE FUNCTION lleno()",
     "disco lleno",
     "variables del empleado no se pudieron escribir en EMV (la primera: E000051 DEDSALUD: disco lleno)"},
    {"a trigger refuses the 3000th trace line", kNoMeaning,
     "CREATE SEQUENCE cuenta; CREATE FUNCTION lleno() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
     "IF nextval('cuenta') = 3000 THEN RAISE EXCEPTION 'disco lleno'; END IF; RETURN NEW; END $$; "
     "CREATE TRIGGER lleno BEFORE INSERT ON RRU FOR EACH ROW EXECUTE FUNCTION lleno()",
     "disco lleno"},
    {"the run's role cannot write the variables", kNoMeaning, "", "permission denied for table emv", nullptr, true},
    {"the server's statement time limit", kNoMeaning,
     "CREATE SEQUENCE cuenta; CREATE FUNCTION lento() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
     "IF nextval('cuenta') = 3000 THEN PERFORM pg_sleep(3); END IF; RETURN NEW; END $$; "
     "CREATE TRIGGER lento BEFORE INSERT ON RRU FOR EACH ROW EXECUTE FUNCTION lento(); "
     "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET statement_timeout = %L', current_database(), '1s'); END $$",
     "statement timeout"},
    // Named by the writer, or by the run's own connection when the cut meets
    // the end of the run.
    {"the connection cut in the middle of the run", kNoMeaning, "", "se perdió la conexión con ", nullptr, false, 8000},
};

class RefusedWrites : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_BACKEND(GetParam());
    initial_ = std::make_unique<PayrollDatabase>(GetParam());
    ASSERT_EQ(f.run({"demo", initial_->db(), "--empleados", "300"}).status, 0);
    // Every employee posted, traced, and recognisable as untouched.
    initial_->exec(
        "UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU;"
        "UPDATE PARAMETROS SET VALOR = '1' WHERE CLAVE = 'RetDebug';"
        "UPDATE PARAMETROS SET VALOR = '' WHERE CLAVE = 'RetDebugEmp'");
    const Database ref = PayrollDatabase::copyOf(*initial_);
    const auto ran = run(ref->db());
    ASSERT_EQ(ran.status, 0) << ran.err;
    whole_ = std::make_unique<fixture::WholeEmployees>(fixture::outcomeOf(*initial_), fixture::outcomeOf(*ref));
    ASSERT_GT(whole_->reference().trace.size(), 10000u);
  }
  apptest::Result run(const std::string& db) {
    return f.run({"run", db, "--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014", "--destino", "Pantalla",
                  "--salida", "out", "--no-imprimir", "--sigue-mostrando", "si", "--al-detener", "seguir"});
  }
  Folder f;
  Database initial_;
  std::unique_ptr<fixture::WholeEmployees> whole_;
};

TEST_P(RefusedWrites, EachEndsAsAStorageFaultWithEveryEmployeeWholeOrUntouched) {
  const bool onServer = GetParam() == Backend::Server;
  for (const RefusedWrite& c : kRefusedWrites) {
    const char* setUp = onServer ? c.server : c.file;
    if (setUp == kNoMeaning) continue;
    SCOPED_TRACE(c.name);
    const Database db = PayrollDatabase::copyOf(*initial_);
    if (*setUp != '\0') db->exec(setUp);
    std::string uri = db->db();
    const std::string role = "cajero_" + std::to_string(::getpid());
    if (c.asRole) {
      db->exec("CREATE ROLE " + role +
               " LOGIN; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role +
               "; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role +
               "; REVOKE INSERT, UPDATE, DELETE ON EMV FROM " + role);
      uri += "&user=" + role;
    }
    std::thread cutter;
    if (c.cutAfter > 0)
      cutter = std::thread([&] {
        for (int i = 0; i < 4000 && std::stol("0" + db->value("SELECT count(*) FROM RRU")) < c.cutAfter; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        db->value(
            "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
            "AND application_name LIKE 'retefuente%'");
      });
    const apptest::Result r = run(uri);
    if (cutter.joinable()) cutter.join();
    db->waitForSessionsToEnd();
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(!onServer && c.fileWhy ? c.fileWhy : c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("la corrida no guardó en " + platform::databaseDisplayName(db->db()) + " todo lo que debía"),
              std::string::npos)
        << r.err;
    const fixture::RunOutcome got = fixture::outcomeOf(*db);
    if (!onServer && c.fileWhy != nullptr) {  // the add-on's refused add, above
      EXPECT_LT(got.variables.size(), whole_->reference().variables.size());
      continue;
    }
    const std::set<std::string> posted = whole_->check(got, c.name);
    EXPECT_LT(posted.size(), whole_->reference().employees.size()) << "some employee was not written";
    if (c.asRole) {
      db->exec("DROP OWNED BY " + role + "; DROP ROLE " + role);
    }
    RecordProperty(std::string("posted: ") + c.name, static_cast<int>(posted.size()));
    std::printf("%s, %s: %zu of %zu employees posted\n", fixture::nameOf(GetParam()).c_str(), c.name, posted.size(),
                whole_->reference().employees.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RefusedWrites, ::testing::ValuesIn(fixture::kBackends),
                         [](const ::testing::TestParamInfo<Backend>& p) { return fixture::nameOf(p.param); });

}  // namespace
