// Concurrent use is safe: two runs on one database never interleave.
//
// A run holds the database's run lock (a file named from the database
// file's device and inode, beside it) from the opening of its
// frame to its end. A second `retefuente run` on the same database waits for
// it and then runs, or, after its wait (RETEFUENTE_ESPERA seconds), stops
// with exit status 2 and a message naming the process that holds the lock,
// having written nothing. Two calls of SRFSM on two threads of one process,
// each with its own host over the same database, run one after the other.
// Either way the database ends exactly as after the two runs one after the
// other: the second run sees the first one's percentages, and the trace
// holds the first run's lines, then the second's.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/database/error.h"
#include "platform/platform_host.h"
#include "tests/app/command.h"
#include "tests/support/fixture.h"

extern "C" void SRFSM(void);

namespace {

using apptest::Db;
using apptest::Folder;
namespace fs = std::filesystem;

const std::vector<std::string> kRun = {"--desde",       "2013-12-01",        "--hasta",  "2014-11-30", "--ano",
                                       "2014",          "--destino",         "Pantalla", "--salida",   "out",
                                       "--no-imprimir", "--sigue-mostrando", "si"};

// What two runs leave: the trace in order, the employees, their variables.
struct State {
  std::vector<std::string> trace, employees, variables;
  bool operator==(const State&) const = default;
};

State state(const std::string& db) {
  Db d(db);
  return {d.column("SELECT TEXTO FROM RRU ORDER BY ID"),
          d.column("SELECT EMPLEADO || '|' || PORC_RETENCION || '|' || Procedimto FROM EMP ORDER BY EMPLEADO"),
          d.column("SELECT EMPLEADO || '|' || VARIABLE || '|' || VALOR FROM EMV ORDER BY EMPLEADO")};
}

// `retefuente run DB` started in `folder`, standard error kept in `err`.
pid_t startRun(const Folder& folder, const std::string& db, const std::string& err, const char* wait = nullptr) {
  std::vector<std::string> args = {RETEFUENTE_BINARY, "run", db};
  args.insert(args.end(), kRun.begin(), kRun.end());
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

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The run lock as a run holds it: an flock on the lock's file holding the pid.
class HeldLock {
 public:
  explicit HeldLock(const std::string& db) : path_(platform::runLockPathOf(db)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    const std::string pid = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(::write(fd_, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made = f.run({"demo", "initial.db", "--empleados", "150"});
    ASSERT_EQ(made.status, 0) << made.err;
    Db(f / "initial.db")
        .exec(
            "UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU;"
            "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  std::string copy(const std::string& name) {
    fs::copy_file(f / "initial.db", f / name);
    return f / name;
  }
  // Two runs of the command one after the other.
  State sequential() {
    const std::string db = copy("sequential.db");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(waitFor(startRun(f, "sequential.db", "sequential.err")), 0);
    return state(db);
  }
  Folder f;
};

TEST_F(TwoRuns, TwoProcessesRunOneAfterTheOther) {
  const State reference = sequential();
  ASSERT_GT(reference.trace.size(), 2000u);
  const std::string db = copy("empresa.db");
  pid_t first, second;
  {
    // Both start while a run holds the lock, so that they meet it.
    HeldLock held(db);
    first = startRun(f, "empresa.db", "first.err");
    second = startRun(f, "empresa.db", "second.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(exited(first) || exited(second)) << "both wait while the lock is held";
    EXPECT_EQ(Db(db).value("SELECT count(*) FROM RRU"), "0") << "nothing written while waiting";
  }
  EXPECT_EQ(waitFor(first), 0) << apptest::readFile(f / "first.err");
  EXPECT_EQ(waitFor(second), 0) << apptest::readFile(f / "second.err");
  const State got = state(db);
  EXPECT_EQ(got.trace.size(), reference.trace.size());
  EXPECT_TRUE(got == reference) << "the two runs' writes are not those of two runs in a row";
  EXPECT_FALSE(fs::exists(platform::runLockPathOf(db))) << "the last run removes the lock's file";
  EXPECT_EQ(Db(db).value("PRAGMA integrity_check"), "ok");
}

TEST_F(TwoRuns, ASecondRunThatWaitedTooLongStopsWithStatus2AndWritesNothing) {
  const std::string db = copy("empresa.db");
  Db(db).exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string before = apptest::readFile(db);
  HeldLock held(db);
  const pid_t run = startRun(f, "empresa.db", "second.err", "1");
  EXPECT_EQ(waitFor(run), 2);
  const std::string err = apptest::readFile(f / "second.err");
  EXPECT_EQ(err, "retefuente: otra corrida de retefuente está en curso sobre empresa.db (el proceso " +
                     std::to_string(::getpid()) + " tiene " + platform::runLockPathOf(db) +
                     "; se esperó 1 s); intente de nuevo cuando termine\n");
  EXPECT_EQ(Db(db).value("SELECT count(*) FROM RRU"), "0");
  EXPECT_EQ(Db(db).value("SELECT count(*) FROM EMP WHERE PORC_RETENCION <> -1"), "0");
  held.release();
  // Once the lock is free the same command runs.
  EXPECT_EQ(waitFor(startRun(f, "empresa.db", "third.err", "1")), 0) << apptest::readFile(f / "third.err");
  EXPECT_NE(Db(db).value("SELECT count(*) FROM RRU"), "0");
}

// Another process (here, this one) holds a write transaction: the run waits
// RETEFUENTE_ESPERA seconds for it, then stops with status 2 saying so, and
// writes nothing; once the transaction ends the same command runs.
TEST_F(TwoRuns, ARunThatMeetsAnotherProcesssWriteTransactionWaitsThenSaysSo) {
  const std::string db = copy("empresa.db");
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

// One call of SRFSM on this thread, with a host of its own over `db`.
void callProcedure(const std::string& db, const std::string& salida) {
  platform::Answers answers;
  answers.destino = "Pantalla";
  answers.salida = salida;
  answers.imprimir = false;
  answers.sigueMostrando = true;
  platform::PlatformHost host(db, answers);
  host.data().beginRun();
  host::bindHost(&host);
  SRFSM();
  host::bindHost(nullptr);
  host.data().finishRun();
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

TEST_F(TwoRuns, TwoThreadsOfOneProcessRunOneAfterTheOther) {
  setGlobals();
  const std::string ref = copy("sequential.db");
  callProcedure(ref, f / "uno");
  callProcedure(ref, f / "uno");
  const State reference = state(ref);
  ASSERT_GT(reference.trace.size(), 2000u);

  const std::string db = copy("empresa.db");
  {
    // The first thread's frame is open before the second starts: its
    // beginRun waits for the first one's finishRun.
    HeldLock held(db);
    std::thread a([&] { callProcedure(db, f / "a"); });
    std::thread b([&] { callProcedure(db, f / "b"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Db(db).value("SELECT count(*) FROM RRU"), "0") << "both wait while the lock is held";
    held.release();
    a.join();
    b.join();
  }
  EXPECT_TRUE(state(db) == reference) << "the two threads' writes are not those of two runs in a row";
  EXPECT_FALSE(fs::exists(platform::runLockPathOf(db)));
}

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
