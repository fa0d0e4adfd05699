// What a killed process leaves is removed by the next one, and only that: a
// run killed while its page images are written leaves their folder, which the
// next run removes; a killed `demo` leaves DB.new-PID, which the next `init`
// or `demo` for DB removes. A live process's folder or file (one stopped
// with SIGSTOP, one locked by a process of another process space) and
// anything of another form stay.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

namespace fs = std::filesystem;
using apptest::Folder;

// Runs retefuente in `folder` with TMPDIR set to `tmp`, output discarded.
pid_t spawn(const Folder& folder, const fs::path& tmp, const std::vector<std::string>& args) {
  std::vector<std::string> all = {RETEFUENTE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = folder.path().string(), tmpdir = tmp.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (::chdir(dir.c_str()) != 0 || null < 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A process id that no process has now: a child that has ended.
pid_t deadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  waitExit(pid);
  return pid;
}

std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until a name with `prefix` appears in `dir` (or the process ends).
bool appears(const fs::path& dir, const std::string& prefix, pid_t pid) {
  for (int i = 0; i < 20000; ++i) {
    if (!namesStartingWith(dir, prefix).empty()) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// A lock held by this test on a path, as a maker in another process space
// holds it.
struct HeldLock {
  int fd;
  explicit HeldLock(const fs::path& p) : fd(::open(p.c_str(), O_RDONLY)) { EXPECT_EQ(::flock(fd, LOCK_EX), 0); }
  ~HeldLock() { ::close(fd); }
};

class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_);
    ASSERT_EQ(waitExit(spawn(f_, tmp_, {"demo", "empresa.db", "--empleados", "300"})), 0);
  }
  std::vector<std::string> runArgs(const std::string& db = "empresa.db") const {
    return {"run",       db,         "--desde",  "2013-12-01", "--hasta",       "2014-11-30",        "--ano", "2014",
            "--destino", "MetaFile", "--salida", "out",        "--no-imprimir", "--sigue-mostrando", "si"};
  }
  Folder f_;
  fs::path tmp_ = f_.path() / "tmp";
};

TEST_F(Leftovers, AKilledRunsPageFolderGoesWithTheNextRunAndOnlyIt) {
  const std::string pages = "retefuente-pages-";
  // Killed as soon as its folder is there, and at random moments.
  std::mt19937 random(20141130);
  std::uniform_int_distribution<int> when(0, 400);
  int left = 0;
  for (int k = 0; k < 8; ++k) {
    const pid_t pid = spawn(f_, tmp_, runArgs());
    const std::string own = pages + std::to_string(pid) + "-";
    if (k < 4)
      appears(tmp_, own, pid);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(when(random)));
    ::kill(pid, SIGKILL);
    waitExit(pid);
    if (!namesStartingWith(tmp_, own).empty()) ++left;
  }
  ASSERT_GE(left, 4) << "the runs killed once their folder was there leave it";

  // Folders that are not a dead run's own, and must stay.
  const pid_t dead = deadPid();
  const fs::path foreign = tmp_ / (pages + std::to_string(dead) + "-abcdef");      // holds a file of its own
  const fs::path locked = tmp_ / (pages + std::to_string(deadPid()) + "-ghijkl");  // its maker's lock held
  const fs::path live = tmp_ / (pages + std::to_string(::getpid()) + "-mnopqr");   // its maker alive
  const fs::path oldForm = tmp_ / (pages + "stuvwx");                              // no process id
  for (const fs::path& p : {foreign, locked, live, oldForm}) fs::create_directory(p);
  apptest::writeFile((foreign / "page00001.wmf").string(), "x");
  apptest::writeFile((foreign / "notes.txt").string(), "mine");
  HeldLock lock(locked);

  // A live run, stopped while it writes its pages, keeps its folder.
  fs::copy_file(f_.path() / "empresa.db", f_.path() / "otra.db");
  const pid_t stopped = spawn(f_, tmp_, runArgs("otra.db"));
  ASSERT_TRUE(appears(tmp_, pages + std::to_string(stopped) + "-", stopped));
  ::kill(stopped, SIGSTOP);
  const std::string stoppedFolder = namesStartingWith(tmp_, pages + std::to_string(stopped) + "-").at(0);

  ASSERT_EQ(waitExit(spawn(f_, tmp_, runArgs())), 0);
  std::vector<std::string> want = {foreign.filename().string(), locked.filename().string(), live.filename().string(),
                                   stoppedFolder, oldForm.filename().string()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(namesStartingWith(tmp_, pages), want);
  EXPECT_EQ(namesStartingWith(foreign, ""), (std::vector<std::string>{"notes.txt"})) << "its page image went";

  ::kill(stopped, SIGCONT);
  EXPECT_EQ(waitExit(stopped), 0);
  EXPECT_FALSE(fs::exists(tmp_ / stoppedFolder)) << "the run removes its own folder at its end";
}

TEST_F(Leftovers, AKilledDemosDatabaseGoesWithTheNextInitForThatPath) {
  // Killed while it builds: its DB.new-PID stays behind (until the next
  // demo starts).
  for (int k = 0; k < 3; ++k) {
    const pid_t pid = spawn(f_, tmp_, {"demo", "nueva.db", "--empleados", "20000"});
    const std::string own = "nueva.db.new-" + std::to_string(pid);
    ASSERT_TRUE(appears(f_.path(), own, pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * k));
    ::kill(pid, SIGKILL);
    waitExit(pid);
    EXPECT_TRUE(fs::exists(f_.path() / own)) << k;
  }

  // A demo that is building (stopped) and names of other forms stay.
  const pid_t building = spawn(f_, tmp_, {"demo", "nueva.db", "--empleados", "20000"});
  ASSERT_TRUE(appears(f_.path(), "nueva.db.new-" + std::to_string(building), building));
  ::kill(building, SIGSTOP);
  const std::string dead = std::to_string(deadPid());
  std::vector<std::string> stay = {"nueva.db.new-" + std::to_string(building),
                                   "nueva.db.new-" + dead + "x",                 // not a process id
                                   "nueva.db.new-" + dead + ".txt",              // not a journal
                                   "nueva.db.new-" + std::to_string(deadPid()),  // not a database
                                   "otra.db.new-" + dead};                       // another database's
  for (size_t i = 1; i < stay.size(); ++i) apptest::writeFile(f_ / stay[i], i == 3 ? "notas" : "");
  // Stopped early (a slow build), the live demo may still have its journal.
  std::vector<std::string> live = namesStartingWith(f_.path(), "nueva.db.new-" + std::to_string(building) + "-");
  stay.insert(stay.end(), live.begin(), live.end());
  apptest::writeFile(f_ / ("nueva.db.new-" + std::to_string(deadPid()) + "-wal"), "");  // a dead one's journal

  ASSERT_EQ(waitExit(spawn(f_, tmp_, {"init", "nueva.db"})), 0);
  std::vector<std::string> left = namesStartingWith(f_.path(), "nueva.db.new-");
  for (const std::string& n : namesStartingWith(f_.path(), "otra.db.new-")) left.push_back(n);
  std::vector<std::string> want = stay;
  std::sort(left.begin(), left.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);

  ::kill(building, SIGKILL);
  waitExit(building);
  ASSERT_EQ(waitExit(spawn(f_, tmp_, {"demo", "nueva.db", "--forzar", "--empleados", "5"})), 0);
  // The killed demo's file goes with the next demo, and so does its journal
  // when it had one at the moment it was stopped; the other names stay.
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [&](const std::string& n) { return fs::exists(f_.path() / n); }),
            static_cast<long>(stay.size() - 1 - live.size()))
      << "the killed demo's file went with the next demo";
  EXPECT_FALSE(fs::exists(f_.path() / stay[0]));
  for (const std::string& n : live) EXPECT_FALSE(fs::exists(f_.path() / n)) << n;
}

}  // namespace
