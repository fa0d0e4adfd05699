// A run ended at any point keeps every employee whole: killed with SIGKILL at
// random moments, or ended by the user at a stop message, the database passes
// its integrity check and every employee is either fully posted (percentage,
// procedure code, employee variable, trace lines, result row) or untouched.
// A draft killed at any point leaves EMP and EMV as they were; an approval
// killed at any point applies all of its employees or none.
//
// Quick in `make test`; RETEFUENTE_LONG_TESTS=1 (tests/long_tests.sh) raises
// the number of kill points.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/database/error.h"
#include "platform/database/sqlite_toolkit.h"

namespace {

namespace fs = std::filesystem;
using platform::Rows;

Rows query(const fs::path& db, const std::string& sql) {
  platform::Connection conn;
  if (!conn.open(db, platform::Access::ReadWrite).ok()) {
    ADD_FAILURE() << "cannot open " << db;
    return {};
  }
  try {
    return conn.query(sql);
  } catch (const platform::Error& e) {
    ADD_FAILURE() << e.what() << " in " << sql;
    return {};
  }
}

void exec(const fs::path& db, const std::string& sql) {
  platform::Connection conn;
  host::Status s = conn.open(db, platform::Access::Create);
  if (s.ok()) s = conn.exec(sql);
  if (!s.ok()) ADD_FAILURE() << s.text << " in " << sql;
}

void copyDatabase(const fs::path& from, const fs::path& to) {
  for (const char* ext : {"", "-wal", "-shm"}) fs::remove(to.string() + ext);
  exec(from, "PRAGMA wal_checkpoint(TRUNCATE)");
  fs::copy_file(from, to);
}

pid_t spawn(const std::vector<std::string>& args) {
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

struct Outcome {
  std::vector<std::string> trace;
  std::map<std::string, std::string> employees;  // code -> percentage|procedure
  std::map<std::string, std::string> variables;  // code -> value
  std::set<std::string> results;                 // codes with a result row
  bool operator==(const Outcome& o) const { return employees == o.employees && variables == o.variables; }
};

Outcome outcome(const fs::path& db) {
  Outcome o;
  for (auto& r : query(db, "SELECT TEXTO FROM RRU ORDER BY ID")) o.trace.push_back(r[0]);
  for (auto& r : query(db, "SELECT EMPLEADO, PORC_RETENCION, Procedimto FROM EMP"))
    o.employees[r[0]] = r[1] + "|" + r[2];
  for (auto& r : query(db, "SELECT EMPLEADO, VALOR FROM EMV")) o.variables[r[0]] = r[1];
  // The rows the end of a run adds for the employees it did not keep are left out.
  for (auto& r : query(db,
                       "SELECT EMPLEADO FROM RESULTADOS WHERE CORRIDA = 1 AND MOTIVO NOT IN ('corrida_terminada', "
                       "'no_guardado')"))
    o.results.insert(r[0]);
  return o;
}

// The employee whose block of trace lines starts at `from` (its line " RetDebugEmp "), by
// the code in the block's " Empleado " line; empty for a skipped employee.
std::string employeeOfBlock(const std::vector<std::string>& trace, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const std::string& t = trace[i];
    if (t.rfind(" Empleado ", 0) == 0) {
      const size_t end = t.find(' ', 10);
      return t.substr(10, end - 10);
    }
  }
  return {};
}

class RunEndedAnywhere : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("retefuente-kill-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    initial_ = dir_ / "initial.db";
    ASSERT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "demo", initial_.string(), "--empleados", "300"})), 0);
    // Every employee posted, traced, and recognisable as untouched.
    exec(initial_,
         "UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU;"
         "DELETE FROM PARAMETROS WHERE CLAVE IN ('RetDebug','RetDebugEmp');"
         "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebug', '1');"
         // A blank RetDebugEmp (not its default "No") leaves every employee traced.
         "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebugEmp', '');");
    before_ = outcome(initial_);
    const fs::path ref = dir_ / "reference.db";
    copyDatabase(initial_, ref);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waitExit(spawn(runArgs(ref))), 0);
    referenceSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reference_ = outcome(ref);
    ASSERT_GT(reference_.trace.size(), 1000u);
    for (size_t i = 0; i < reference_.trace.size(); ++i)
      if (reference_.trace[i].rfind(" RetDebugEmp ", 0) == 0) boundaries_.push_back(i);
    boundaries_.push_back(reference_.trace.size());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> runArgs(const fs::path& db, std::vector<std::string> extra = {}) const {
    std::vector<std::string> a = {RETEFUENTE_BINARY,
                                  "run",
                                  db.string(),
                                  "--desde",
                                  "2013-12-01",
                                  "--hasta",
                                  "2014-11-30",
                                  "--ano",
                                  "2014",
                                  "--destino",
                                  "Pantalla",
                                  "--salida",
                                  (dir_ / "out").string(),
                                  "--no-imprimir",
                                  "--sigue-mostrando",
                                  "si"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The database holds the reference's writes for a prefix of whole
  // employees and nothing of the others.
  void expectWholeEmployees(const fs::path& db, const std::string& what) {
    ASSERT_EQ(query(db, "PRAGMA integrity_check").at(0).at(0), "ok") << what;
    const Outcome got = outcome(db);
    const size_t n = got.trace.size();
    const bool atBoundary = n == 0 || std::find(boundaries_.begin(), boundaries_.end(), n) != boundaries_.end();
    ASSERT_TRUE(atBoundary) << what << ": the trace stops inside an employee, after line " << n;
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got.trace[i], reference_.trace[i]) << what << " line " << i;
    std::set<std::string> posted;
    for (size_t b = 0; b + 1 < boundaries_.size() && boundaries_[b + 1] <= n; ++b)
      posted.insert(employeeOfBlock(reference_.trace, boundaries_[b], boundaries_[b + 1]));
    for (const auto& [code, row] : reference_.employees) {
      const bool isPosted = posted.count(code) > 0;
      EXPECT_EQ(got.employees.at(code), isPosted ? row : before_.employees.at(code)) << what << " employee " << code;
      const auto refVar = reference_.variables.find(code);
      const auto gotVar = got.variables.find(code);
      if (isPosted && refVar != reference_.variables.end()) {
        ASSERT_NE(gotVar, got.variables.end()) << what << " variable of " << code;
        EXPECT_EQ(gotVar->second, refVar->second) << what << " variable of " << code;
      } else {
        EXPECT_EQ(gotVar, got.variables.end()) << what << " variable of untouched " << code;
      }
      // A result row exactly when the employee's writes are kept: every
      // posted employee has one; one that has a row and is not posted is an
      // employee the run leaves untouched anyway.
      if (isPosted) {
        EXPECT_TRUE(got.results.count(code)) << what << " result row of " << code;
      }
      if (got.results.count(code) && !isPosted) {
        EXPECT_EQ(row, before_.employees.at(code)) << what << " result row of unposted " << code;
      }
    }
    ++checked_;
  }

  // Kills `args` at `points` random moments within `seconds` x 1.1, each on a
  // fresh copy of `from`, and checks each database with `check`.
  template <class Check>
  int killAtRandom(const fs::path& from, const std::string& name, int points, double seconds,
                   const std::function<std::vector<std::string>(const fs::path&)>& args, Check check) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(20141130 + points));
    std::uniform_real_distribution<double> when(0.0, seconds * 1.1);
    int killedMidway = 0;
    for (int k = 0; k < points; ++k) {
      const fs::path db = dir_ / (name + "-" + std::to_string(k) + ".db");
      copyDatabase(from, db);
      const pid_t pid = spawn(args(db));
      std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
      const bool killed = kill(pid, SIGKILL) == 0;
      if (waitExit(pid) == -SIGKILL && killed) ++killedMidway;
      EXPECT_EQ(query(db, "PRAGMA integrity_check").at(0).at(0), "ok") << name << " " << k;
      check(db, name + " kill point " + std::to_string(k));
      fs::remove(db);
    }
    return killedMidway;
  }

  fs::path dir_, initial_;
  Outcome before_, reference_;
  std::vector<size_t> boundaries_;
  double referenceSeconds_ = 0;
  int checked_ = 0;
};

TEST_F(RunEndedAnywhere, KilledAtRandomPoints) {
  const bool longRun = std::getenv("RETEFUENTE_LONG_TESTS") != nullptr;
  const int points = longRun ? 60 : 6;
  std::mt19937 random(20141130);
  std::uniform_real_distribution<double> when(0.0, referenceSeconds_ * 1.1);
  int killedMidway = 0;
  for (int k = 0; k < points; ++k) {
    const fs::path db = dir_ / ("kill-" + std::to_string(k) + ".db");
    copyDatabase(initial_, db);
    const pid_t pid = spawn(runArgs(db));
    std::this_thread::sleep_for(std::chrono::duration<double>(when(random)));
    const bool killed = kill(pid, SIGKILL) == 0;
    const int status = waitExit(pid);
    if (killed && status == -SIGKILL) ++killedMidway;
    expectWholeEmployees(db, "kill point " + std::to_string(k));
    fs::remove(db);
  }
  EXPECT_EQ(checked_, points);
  RecordProperty("kill_points", points);
  RecordProperty("killed_midway", killedMidway);
  std::printf("kill points: %d, killed before the end: %d, reference run %.2f s\n", points, killedMidway,
              referenceSeconds_);
}

TEST_F(RunEndedAnywhere, ADraftKilledAnywhereLeavesEmpAndEmvAsTheyWere) {
  const int points = std::getenv("RETEFUENTE_LONG_TESTS") != nullptr ? 30 : 4;
  const int midway = killAtRandom(
      initial_, "draft", points, referenceSeconds_, [&](const fs::path& db) { return runArgs(db, {"--borrador"}); },
      [&](const fs::path& db, const std::string& what) {
        const Outcome got = outcome(db);
        EXPECT_TRUE(got == before_) << what << ": the draft changed EMP or EMV";
      });
  std::printf("draft kill points: %d, killed before the end: %d\n", points, midway);
}

TEST_F(RunEndedAnywhere, AnApprovalKilledAnywhereAppliesAllOrNone) {
  // A draft made whole, then its approval killed at random moments.
  const fs::path draft = dir_ / "draft.db";
  copyDatabase(initial_, draft);
  ASSERT_EQ(waitExit(spawn(runArgs(draft, {"--borrador"}))), 0);
  const fs::path timed = dir_ / "approved.db";
  copyDatabase(draft, timed);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waitExit(spawn({RETEFUENTE_BINARY, "aprobar", timed.string()})), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(outcome(timed) == reference_) << "the approval gives what the direct run gave";
  const int points = std::getenv("RETEFUENTE_LONG_TESTS") != nullptr ? 30 : 6;
  int applied = 0;
  const int midway = killAtRandom(
      draft, "approval", points, seconds * 1.2,
      [&](const fs::path& db) {
        return std::vector<std::string>{RETEFUENTE_BINARY, "aprobar", db.string()};
      },
      [&](const fs::path& db, const std::string& what) {
        const Outcome got = outcome(db);
        const std::string state = query(db, "SELECT ESTADO FROM CORRIDAS WHERE NUMERO = 1").at(0).at(0);
        if (state == "aprobada") {
          ++applied;
          EXPECT_TRUE(got == reference_) << what << ": approved but not every employee applied";
        } else {
          EXPECT_EQ(state, "borrador") << what;
          EXPECT_TRUE(got == before_) << what << ": not approved but some employee applied";
        }
      });
  std::printf("approval kill points: %d, killed before the end: %d, applied: %d, approval %.3f s\n", points, midway,
              applied, seconds);
}

TEST_F(RunEndedAnywhere, EndedAtAStopMessage) {
  // A trace line that cannot be written shows the stop message; answered
  // "terminar" the application ends with what is complete kept.
  for (int failAt : {5, 700, 2500}) {
    const fs::path db = dir_ / ("stop-" + std::to_string(failAt) + ".db");
    copyDatabase(initial_, db);
    exec(db, "CREATE TRIGGER full_log BEFORE INSERT ON RRU WHEN (SELECT count(*) FROM RRU) >= " +
                 std::to_string(failAt) + " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    EXPECT_EQ(waitExit(spawn(runArgs(db, {"--al-detener", "terminar"}))), 1) << failAt;
    exec(db, "DROP TRIGGER full_log");
    expectWholeEmployees(db, "stop message after " + std::to_string(failAt) + " lines");
  }
}

}  // namespace
