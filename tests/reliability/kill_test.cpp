// A run ended at any point keeps every employee whole, on a file and on a
// server alike: killed with SIGKILL at random moments, or ended by the user
// at a stop message, every employee is either fully posted (percentage,
// procedure code, employee variable, trace lines, result row when the run
// keeps a record) or untouched, and the trace is the faultless run's up to a
// whole employee; a file also passes its integrity check (a server checks
// its own). A draft killed at any point leaves EMP and EMV as they were; an
// approval killed at any point applies all of its employees or none.
//
// Quick in `make test`; RETEFUENTE_LONG_TESTS=1 (tests/long_tests.sh) raises
// the number of kill points.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/backend.h"
#include "tests/support/whole_employees.h"

namespace {

namespace fs = std::filesystem;
using fixture::Backend;
using fixture::PayrollDatabase;
using fixture::RunOutcome;
using Database = std::unique_ptr<PayrollDatabase>;

pid_t spawn(const std::vector<std::string>& args) {
  std::fflush(nullptr);  // what this process printed is not printed again by the child
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stderr) ||
        !std::freopen("/dev/null", "w", stdout))
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A file passes its integrity check; a server's tables are checked by the
// server itself.
void expectIntact(const PayrollDatabase& db, const std::string& what) {
  if (!db.onServer()) {
    EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok") << what;
  }
}

// A trigger that refuses every insert into RRU once it holds `lines` lines, as a full disk would.
std::string fullTrace(Backend b, int lines) {
  const std::string n = std::to_string(lines);
  if (b == Backend::File)
    return "CREATE TRIGGER full_log BEFORE INSERT ON RRU WHEN (SELECT count(*) FROM RRU) >= " + n +
           " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;";
  return "CREATE SEQUENCE lineas; CREATE FUNCTION full_log() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "IF nextval('lineas') > " +
         n +
         " THEN RAISE EXCEPTION 'disco lleno'; END IF; RETURN NEW; END $$;"
         "CREATE TRIGGER full_log BEFORE INSERT ON RRU FOR EACH ROW EXECUTE FUNCTION full_log();";
}

std::string noFullTrace(Backend b) {
  return b == Backend::File ? "DROP TRIGGER full_log" : "DROP TRIGGER full_log ON RRU";
}

class RunEndedAnywhere : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_BACKEND(GetParam());
    out_ = fs::temp_directory_path() / ("retefuente-kill-" + std::to_string(getpid()));
    fs::create_directories(out_);
    initial_ = std::make_unique<PayrollDatabase>(GetParam());
    ASSERT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "demo", initial_->db(), "--empleados", "300"})), 0);
    // Every employee posted, traced, and recognisable as untouched.
    initial_->exec(
        "UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU;"
        "DELETE FROM PARAMETROS WHERE CLAVE IN ('RetDebug','RetDebugEmp');"
        "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebug', '1');"
        // A blank RetDebugEmp (not its default "No") leaves every employee traced.
        "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebugEmp', '');");
    const Database ref = PayrollDatabase::copyOf(*initial_);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waitExit(spawn(runArgs(*ref))), 0);
    referenceSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    whole_.emplace(fixture::outcomeOf(*initial_), fixture::outcomeOf(*ref));
    const RunOutcome& reference = whole_->reference();
    ASSERT_GT(reference.trace.size(), 1000u);
    for (size_t i = 0; i < reference.trace.size(); ++i)
      if (reference.trace[i].rfind(" RetDebugEmp ", 0) == 0) boundaries_.push_back(i);
    boundaries_.push_back(reference.trace.size());
  }
  void TearDown() override {
    std::error_code ec;
    if (!out_.empty()) fs::remove_all(out_, ec);
  }

  std::vector<std::string> runArgs(const PayrollDatabase& db, std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = {RETEFUENTE_BINARY,
                                  "run",
                                  db.db(),
                                  "--desde",
                                  "2013-12-01",
                                  "--hasta",
                                  "2014-11-30",
                                  "--ano",
                                  "2014",
                                  "--destino",
                                  "Pantalla",
                                  "--salida",
                                  (out_ / "out").string(),
                                  "--no-imprimir",
                                  "--sigue-mostrando",
                                  "si"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The database holds the reference's writes for a prefix of whole
  // employees and nothing of the others.
  void expectWholeEmployees(const PayrollDatabase& db, const std::string& what) {
    expectIntact(db, what);
    const RunOutcome got = fixture::outcomeOf(db);
    const std::vector<std::string>& trace = whole_->reference().trace;
    const size_t n = got.trace.size();
    const bool atBoundary = n == 0 || std::find(boundaries_.begin(), boundaries_.end(), n) != boundaries_.end();
    ASSERT_TRUE(atBoundary) << what << ": the trace stops inside an employee, after line " << n;
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got.trace[i], trace[i]) << what << " line " << i;
    whole_->check(got, what);
    ++checked_;
  }

  // Kills `args` at `points` random moments within `seconds` x 1.1, each on a
  // fresh copy of `from`, and checks each database with `check`; returns how
  // many were killed before they ended.
  template <class Check>
  int killAtRandom(const PayrollDatabase& from, int points, double seconds,
                   const std::function<std::vector<std::string>(const PayrollDatabase&)>& args, Check check) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(20141130 + points));
    std::uniform_real_distribution<double> when(0.0, seconds * 1.1);
    int killedMidway = 0;
    for (int k = 0; k < points; ++k) {
      const Database db = PayrollDatabase::copyOf(from);
      const pid_t pid = spawn(args(*db));
      std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
      const bool killed = kill(pid, SIGKILL) == 0;
      if (waitExit(pid) == -SIGKILL && killed) ++killedMidway;
      db->waitForSessionsToEnd();
      check(*db, "kill point " + std::to_string(k));
    }
    return killedMidway;
  }

  // A draft of the whole company, recorded: the backend's own, or, while a
  // run on a server keeps no record, the file's draft copied to the server.
  Database recordedDraft() {
    Database draft = PayrollDatabase::copyOf(*initial_);
    EXPECT_EQ(waitExit(spawn(runArgs(*draft, {"--borrador"}))), 0);
    if (fixture::outcomeOf(*draft).recorded) return draft;
    PayrollDatabase file(Backend::File);
    EXPECT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "init", file.db()})), 0);
    EXPECT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "copiar", initial_->db(), file.db()})), 0);
    EXPECT_EQ(waitExit(spawn(runArgs(file, {"--borrador"}))), 0);
    draft = std::make_unique<PayrollDatabase>(GetParam());
    EXPECT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "init", draft->db()})), 0);
    EXPECT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "copiar", file.db(), draft->db()})), 0);
    EXPECT_TRUE(fixture::outcomeOf(*draft).recorded);
    return draft;
  }

  static int points(int quick, int longRun) {
    return std::getenv("RETEFUENTE_LONG_TESTS") != nullptr ? longRun : quick;
  }

  fs::path out_;
  Database initial_;
  std::optional<fixture::WholeEmployees> whole_;
  std::vector<size_t> boundaries_;
  double referenceSeconds_ = 0;
  int checked_ = 0;
};

TEST_P(RunEndedAnywhere, KilledAtRandomPoints) {
  const int n = points(6, 60);
  const int killedMidway = killAtRandom(
      *initial_, n, referenceSeconds_, [&](const PayrollDatabase& db) { return runArgs(db); },
      [&](const PayrollDatabase& db, const std::string& what) { expectWholeEmployees(db, what); });
  EXPECT_EQ(checked_, n);
  RecordProperty("kill_points", n);
  RecordProperty("killed_midway", killedMidway);
  std::printf("%s: kill points: %d, killed before the end: %d, reference run %.2f s\n",
              fixture::nameOf(GetParam()).c_str(), n, killedMidway, referenceSeconds_);
}

TEST_P(RunEndedAnywhere, ADraftKilledAnywhereLeavesEmpAndEmvAsTheyWere) {
  const int n = points(4, 30);
  const int midway = killAtRandom(
      *initial_, n, referenceSeconds_, [&](const PayrollDatabase& db) { return runArgs(db, {"--borrador"}); },
      [&](const PayrollDatabase& db, const std::string& what) {
        expectIntact(db, what);
        EXPECT_TRUE(fixture::outcomeOf(db) == whole_->before()) << what << ": the draft changed EMP or EMV";
      });
  std::printf("%s: draft kill points: %d, killed before the end: %d\n", fixture::nameOf(GetParam()).c_str(), n, midway);
}

TEST_P(RunEndedAnywhere, AnApprovalKilledAnywhereAppliesAllOrNone) {
  // A draft made whole, then its approval killed at random moments.
  const Database draft = recordedDraft();
  const RunOutcome drafted = fixture::outcomeOf(*draft);
  ASSERT_TRUE(drafted == whole_->before());
  const Database timed = PayrollDatabase::copyOf(*draft);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "aprobar", timed->db()})), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(fixture::outcomeOf(*timed) == whole_->reference()) << "the approval gives what the direct run gave";
  int applied = 0;
  const int n = points(6, 30);
  const int midway = killAtRandom(
      *draft, n, seconds * 1.2,
      [&](const PayrollDatabase& db) {
        return std::vector<std::string>{RETEFUENTE_BINARY, "aprobar", db.db()};
      },
      [&](const PayrollDatabase& db, const std::string& what) {
        expectIntact(db, what);
        const RunOutcome got = fixture::outcomeOf(db);
        const std::string state = db.value("SELECT ESTADO FROM CORRIDAS WHERE NUMERO = 1");
        if (state == "aprobada") {
          ++applied;
          EXPECT_TRUE(got == whole_->reference()) << what << ": approved but not every employee applied";
        } else {
          EXPECT_EQ(state, "borrador") << what;
          EXPECT_TRUE(got == whole_->before()) << what << ": not approved but some employee applied";
        }
      });
  std::printf("%s: approval kill points: %d, killed before the end: %d, applied: %d, approval %.3f s\n",
              fixture::nameOf(GetParam()).c_str(), n, midway, applied, seconds);
}

TEST_P(RunEndedAnywhere, EndedAtAStopMessageOrARefusedBatch) {
  // A trace line that cannot be written: on a file it shows the stop
  // message, answered "terminar", and the application ends with what is
  // complete kept (1); on a server the line goes with its employee's batch,
  // which the server refuses whole, and the run goes on to report it (3).
  const int status = GetParam() == Backend::File ? 1 : 3;
  for (int failAt : {5, 700, 2500}) {
    const Database db = PayrollDatabase::copyOf(*initial_);
    db->exec(fullTrace(GetParam(), failAt));
    EXPECT_EQ(waitExit(spawn(runArgs(*db, {"--al-detener", "terminar"}))), status) << failAt;
    db->exec(noFullTrace(GetParam()));
    expectWholeEmployees(*db, "trace refused after " + std::to_string(failAt) + " lines");
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RunEndedAnywhere, ::testing::ValuesIn(fixture::kBackends),
                         [](const ::testing::TestParamInfo<Backend>& p) { return fixture::nameOf(p.param); });

}  // namespace
