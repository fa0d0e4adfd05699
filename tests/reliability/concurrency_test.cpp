// Concurrent use is safe, on a file and on a server alike: two runs on one
// database never interleave.
//
// A run holds the database's run lock from the opening of its frame to its
// end: on a file, a file named from the database file's device and inode,
// beside it; on a server, a session advisory lock of its database. A second
// `retefuente run` on the same database waits for it and then runs, or,
// after its wait (RETEFUENTE_ESPERA seconds), stops with exit status 2 and a
// message naming who holds the lock, having written nothing. Two calls of
// SRFSM on two threads of one process, each with its own host over the same
// database, run one after the other. Either way the database ends exactly
// as after the two runs one after the other: the second run sees the first
// one's percentages, and the trace holds the first run's lines, then the
// second's. An import, an approval or a query by another session during a
// run leaves every employee whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/platform_host.h"
#include "tests/app/command.h"
#include "tests/support/backend.h"
#include "tests/support/fixture.h"
#include "tests/support/whole_employees.h"

extern "C" void SRFSM(void);

namespace {

using apptest::Db;
using apptest::Folder;
using fixture::Backend;
using fixture::PayrollDatabase;
using Database = std::unique_ptr<PayrollDatabase>;
namespace fs = std::filesystem;

const std::vector<std::string> kRun = {"--desde",       "2013-12-01",        "--hasta",  "2014-11-30", "--ano",
                                       "2014",          "--destino",         "Pantalla", "--salida",   "out",
                                       "--no-imprimir", "--sigue-mostrando", "si"};

// What two runs leave: the trace in order, the employees, their variables.
struct State {
  std::vector<std::string> trace, employees, variables;
  bool operator==(const State&) const = default;
};

State state(const PayrollDatabase& db) {
  auto joined = [&](const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : db.query(sql)) {
      std::string line;
      for (const std::string& v : row) line += v + "|";
      out.push_back(line);
    }
    return out;
  };
  return {db.column("SELECT TEXTO FROM RRU ORDER BY ID"),
          joined("SELECT EMPLEADO, PORC_RETENCION, Procedimto FROM EMP ORDER BY EMPLEADO"),
          joined("SELECT EMPLEADO, VARIABLE, VALOR FROM EMV ORDER BY EMPLEADO")};
}

// A command started in `folder`, standard error kept in `err`.
pid_t start(const Folder& folder, std::vector<std::string> args, const std::string& err, const char* wait = nullptr) {
  args.insert(args.begin(), RETEFUENTE_BINARY);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = folder.path().string(), errPath = folder / err;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(e, 2);
    if (wait) ::setenv("RETEFUENTE_ESPERA", wait, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// `retefuente run DB` started in `folder`.
pid_t startRun(const Folder& folder, const std::string& db, const std::string& err, const char* wait = nullptr) {
  std::vector<std::string> args = {"run", db};
  args.insert(args.end(), kRun.begin(), kRun.end());
  return start(folder, args, err, wait);
}

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The run lock as a run holds it: on a file an flock on the lock's file
// holding the pid; on a server the advisory lock, taken by a session named
// as a run names its own.
const char* const kHolder = "retefuente run: ana@caja-3 pid 4711";
class HeldLock {
 public:
  explicit HeldLock(const PayrollDatabase& db) {
    if (db.onServer()) {
      session_ = PQconnectdb((db.db() + "&application_name=" + kHolder).c_str());
      EXPECT_EQ(PQstatus(session_), CONNECTION_OK) << PQerrorMessage(session_);
      PQclear(PQexec(session_, "SELECT pg_advisory_lock(1381254705, 1)"));
      return;
    }
    path_ = platform::runLockPathOf(db.db());
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    const std::string pid = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(::write(fd_, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
  }
  ~HeldLock() { release(); }
  void release() {
    if (session_ != nullptr) PQfinish(session_);
    session_ = nullptr;
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  PGconn* session_ = nullptr;
  std::string path_;
  int fd_ = -1;
};

class TwoRuns : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_BACKEND(GetParam());
    initial_ = std::make_unique<PayrollDatabase>(GetParam());
    const auto made = f.run({"demo", initial_->db(), "--empleados", "150"});
    ASSERT_EQ(made.status, 0) << made.err;
    initial_->exec("UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU");
  }
  Database copy() const { return PayrollDatabase::copyOf(*initial_); }
  // Two runs of the command one after the other.
  State sequential() {
    const Database db = copy();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(waitFor(startRun(f, db->db(), "sequential.err")), 0);
    return state(*db);
  }
  bool onServer() const { return GetParam() == Backend::Server; }
  Folder f;
  Database initial_;
};

TEST_P(TwoRuns, TwoProcessesRunOneAfterTheOther) {
  const State reference = sequential();
  ASSERT_GT(reference.trace.size(), 2000u);
  const Database db = copy();
  pid_t first, second;
  {
    // Both start while a run holds the lock, so that they meet it.
    HeldLock held(*db);
    first = startRun(f, db->db(), "first.err");
    second = startRun(f, db->db(), "second.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(exited(first) || exited(second)) << "both wait while the lock is held";
    EXPECT_EQ(db->value("SELECT count(*) FROM RRU"), "0") << "nothing written while waiting";
  }
  EXPECT_EQ(waitFor(first), 0) << apptest::readFile(f / "first.err");
  EXPECT_EQ(waitFor(second), 0) << apptest::readFile(f / "second.err");
  const State got = state(*db);
  EXPECT_EQ(got.trace.size(), reference.trace.size());
  EXPECT_TRUE(got == reference) << "the two runs' writes are not those of two runs in a row";
  if (!onServer()) {
    EXPECT_FALSE(fs::exists(platform::runLockPathOf(db->db()))) << "the last run removes the lock's file";
    EXPECT_EQ(db->value("PRAGMA integrity_check"), "ok");
  }
}

TEST_P(TwoRuns, ASecondRunThatWaitedTooLongStopsWithStatus2AndWritesNothing) {
  const Database db = copy();
  HeldLock held(*db);
  const pid_t run = startRun(f, db->db(), "second.err", "1");
  EXPECT_EQ(waitFor(run), 2);
  const std::string err = apptest::readFile(f / "second.err");
  if (onServer()) {
    EXPECT_EQ(err, "retefuente: otra corrida, aprobación o descarte de retefuente está en curso sobre " +
                       platform::databaseDisplayName(db->db()) + " (la sesión \"" + kHolder +
                       "\"; se esperó 1 s, RETEFUENTE_ESPERA); intente de nuevo cuando termine\n");
  } else {
    EXPECT_EQ(err, "retefuente: otra corrida de retefuente está en curso sobre " + db->db() + " (el proceso " +
                       std::to_string(::getpid()) + " tiene " + platform::runLockPathOf(db->db()) +
                       "; se esperó 1 s); intente de nuevo cuando termine\n");
  }
  EXPECT_EQ(db->value("SELECT count(*) FROM RRU"), "0");
  EXPECT_EQ(db->value("SELECT count(*) FROM EMP WHERE PORC_RETENCION <> -1"), "0");
  held.release();
  // Once the lock is free the same command runs.
  EXPECT_EQ(waitFor(startRun(f, db->db(), "third.err", "1")), 0) << apptest::readFile(f / "third.err");
  EXPECT_NE(db->value("SELECT count(*) FROM RRU"), "0");
}

// Another process (here, this one) holds a write transaction on a file: the
// run waits RETEFUENTE_ESPERA seconds for it, then stops with status 2
// saying so, and writes nothing; once the transaction ends the same command
// runs. (A file has one writer at a time; on a server another session's
// writes wait for the run's rows or go on beside them: the next test.)
TEST(RunOnAFile, ARunThatMeetsAnotherProcesssWriteTransactionWaitsThenSaysSo) {
  Folder f;
  ASSERT_EQ(f.run({"demo", "empresa.db", "--empleados", "20"}).status, 0);
  const std::string db = f / "empresa.db";
  Db(db).exec("UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU");
  Db writer(db);
  writer.exec("BEGIN IMMEDIATE");
  EXPECT_EQ(waitFor(startRun(f, "empresa.db", "second.err", "1")), 2);
  EXPECT_EQ(apptest::readFile(f / "second.err"),
            "retefuente: otro proceso tiene abierta una transacción de escritura en la base de datos de nómina "
            "empresa.db y no la terminó en 1 s de espera (RETEFUENTE_ESPERA); intente de nuevo cuando termine\n");
  writer.exec("COMMIT");
  EXPECT_EQ(writer.value("SELECT count(*) FROM RRU"), "0");
  EXPECT_EQ(writer.value("SELECT count(*) FROM EMP WHERE PORC_RETENCION <> -1"), "0");
  EXPECT_EQ(waitFor(startRun(f, "empresa.db", "third.err", "1")), 0) << apptest::readFile(f / "third.err");
}

// While a run goes on, another session imports movements (of an employee
// the company has not, so that no result changes), tries an approval and
// reads the payroll, again and again: the run ends as it would alone, every
// employee whole, and the others' work ends as it may (done, or refused for
// the run's lock or transaction) without harm.
TEST_P(TwoRuns, AnotherSessionsImportApprovalAndQueriesDuringARunLeaveEveryEmployeeWhole) {
  apptest::writeFile(f / "movimientos.csv",
                     "EMPLEADO,CONCEPTO,FECHA,VALOR,CANTIDAD\nZ999999,SALARIO,2014-01-31,1000000,30\n");
  const auto import = [&](const PayrollDatabase& db) {
    return start(f, {"import", db.db(), "MOVIMIENTOS", "movimientos.csv"}, "import.err", "0");
  };
  // Alone, with the same import before: the movements of an employee the
  // company has not change no result.
  const Database alone = copy();
  ASSERT_EQ(waitFor(import(*alone)), 0) << apptest::readFile(f / "import.err");
  ASSERT_EQ(waitFor(startRun(f, alone->db(), "alone.err")), 0);
  const fixture::WholeEmployees whole(fixture::outcomeOf(*initial_), fixture::outcomeOf(*alone));

  const Database db = copy();
  const pid_t run = startRun(f, db->db(), "run.err");
  std::atomic<bool> running{true};
  std::atomic<int> imports{0}, imported{0}, approvals{0}, reads{0};
  std::vector<std::thread> others;
  others.emplace_back([&] {
    while (running) {
      const int i = waitFor(import(*db));
      EXPECT_TRUE(i == 0 || i == 2) << apptest::readFile(f / "import.err");
      ++imports;
      imported += i == 0;
    }
  });
  others.emplace_back([&] {
    while (running) {
      EXPECT_NE(waitFor(start(f, {"aprobar", db->db()}, "aprobar.err", "0")), 0) << "there is no draft to approve";
      ++approvals;
    }
  });
  others.emplace_back([&] {
    while (running) {
      EXPECT_EQ(db->value("SELECT count(*) FROM EMP"), "150");
      fixture::outcomeOf(*db);
      ++reads;
    }
  });
  int status = 0;
  ::waitpid(run, &status, 0);
  running = false;
  for (std::thread& t : others) t.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << apptest::readFile(f / "run.err");
  EXPECT_GT(imports, 0) << "the run ended before another session could work beside it";
  const fixture::RunOutcome got = fixture::outcomeOf(*db);
  whole.check(got, "beside another session");
  EXPECT_TRUE(got == whole.reference()) << "the run did not end as it would alone";
  EXPECT_EQ(got.trace, whole.reference().trace);
  std::printf("%s: beside the run: %d imports (%d done), %d approvals tried, %d reads\n",
              fixture::nameOf(GetParam()).c_str(), imports.load(), imported.load(), approvals.load(), reads.load());
}

// One call of SRFSM on this thread, with a host of its own over `db`.
void callProcedure(const std::string& db, const std::string& salida) {
  platform::Answers answers;
  answers.destino = "Pantalla";
  answers.salida = salida;
  answers.imprimir = false;
  answers.sigueMostrando = true;
  platform::PlatformHost host(db, answers);
  host.front().beginRun();
  host::bindHost(&host);
  SRFSM();
  host::bindHost(nullptr);
  host.front().finishRun();
  EXPECT_FALSE(host.databaseFailed());
  EXPECT_FALSE(host.applicationEnded());
}

void setGlobals() {
  host::GLO.F_I = *host::parseIsoDate("2013-12-01");
  host::GLO.F_F = *host::parseIsoDate("2014-11-30");
  host::GLO.ANO = "2014";
  host::SYF.ANO = "2014";
  host::SYF.CNFOPCION = "retefuente prueba";
}

TEST_P(TwoRuns, TwoThreadsOfOneProcessRunOneAfterTheOther) {
  setGlobals();
  const Database ref = copy();
  callProcedure(ref->db(), f / "uno");
  callProcedure(ref->db(), f / "uno");
  const State reference = state(*ref);
  ASSERT_GT(reference.trace.size(), 2000u);

  const Database db = copy();
  {
    // The first thread's frame is open before the second starts: its
    // beginRun waits for the first one's finishRun.
    HeldLock held(*db);
    std::thread a([&] { callProcedure(db->db(), f / "a"); });
    std::thread b([&] { callProcedure(db->db(), f / "b"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(db->value("SELECT count(*) FROM RRU"), "0") << "both wait while the lock is held";
    held.release();
    a.join();
    b.join();
  }
  EXPECT_TRUE(state(*db) == reference) << "the two threads' writes are not those of two runs in a row";
  if (!onServer()) {
    EXPECT_FALSE(fs::exists(platform::runLockPathOf(db->db())));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoRuns, ::testing::ValuesIn(fixture::kBackends),
                         [](const ::testing::TestParamInfo<Backend>& p) { return fixture::nameOf(p.param); });

// On a file the lock's file is found through any name of the database.
TEST(RunLock, AFrameWaitsForTheOtherAndGivesUpWithTheMessage) {
  fixture::Database database;
  const std::string db = database.path();
  const std::string lock = platform::runLockPathOf(db);
  // Through a link to the database, the same lock.
  const std::string link = db + "-enlace";
  fs::create_symlink(db, link);
  platform::PlatformHost first(db, {});
  platform::PlatformHost second(link, {});
  EXPECT_EQ(second.data().runLockWait(), std::chrono::seconds(30));
  EXPECT_EQ(second.data().runLockPath(), lock);
  first.data().beginRun();
  second.data().setRunLockWait(std::chrono::milliseconds(100));
  try {
    second.data().beginRun();
    ADD_FAILURE() << "a second frame opened while the first is open";
  } catch (const platform::Error& e) {
    EXPECT_EQ(std::string(e.what()), "otra corrida de retefuente está en curso sobre " + link + " (el proceso " +
                                         std::to_string(::getpid()) + " tiene " + lock +
                                         "; se esperó 100 ms); intente de nuevo cuando termine");
  }
  first.data().finishRun();
  second.data().beginRun();  // free now
  second.data().finishRun();
  // A frame left open by an exception is closed, and its lock freed, with its host.
  {
    platform::PlatformHost third(db, {});
    third.data().beginRun();
  }
  first.data().beginRun();
  first.data().finishRun();
  EXPECT_FALSE(fs::exists(lock));
  fs::remove(link);
}

}  // namespace
