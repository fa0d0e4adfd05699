/*
 * Hands report files to CUPS by running its command-line tools, and finds out from tools,
 * environment and option files which printers there are. Each child process takes the same path:
 * an argument vector is built, posix_spawnp starts it, and waitpid collects the status that
 * decides success. lookUpPrinter() gets its text through a pipe from readOutputOf(), while
 * defaultPrinterName() starts no process. Nothing is kept between calls, so the functions can be
 * used in any order.
 */
#include "platform/report/print_service.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fstream>
#include <sstream>
#include <vector>

#include "host/fixed_text.h"
#include "platform/texts/report.h"
#include "platform/texts/texts.h"

extern char** environ;

namespace platform {

PrintResult sendToPrintService(const std::string& device, int copies, const std::string& file) {
  PrintResult result;
  std::vector<std::string> args = {"lp"};
  if (!device.empty()) {
    args.push_back("-d");
    args.push_back(device);
  }
  args.push_back("-n");
  // A count of 0 or -3 is sent as 1.
  args.push_back(std::to_string(copies < 1 ? 1 : copies));
  args.push_back("--");
  args.push_back(file);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into the strings of `args`, so `args` must not grow or change between here
  // and the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // lp says "request id is ..." on its standard output: it goes to standard
  // error, with its other messages, so that the command's output stays clean.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so `spawned` is translated here and not errno.
  if (spawned != 0) {
    result.error = texts::printServiceMissing(texts::systemError(spawned));
    return result;
  }
  int status = 0;
  // A signal handled during the wait ends waitpid with EINTR; waiting again keeps the job's status
  // from being lost.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = texts::printJobNotFollowed(texts::systemError(errno));
      return result;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.ok = true;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    // A child that was created but could not execute its program exits with 127, so this is
    // reported as a service that did not run, not as a failed job.
    result.error = texts::printServiceNotRun();
  } else if (WIFEXITED(status)) {
    result.error = texts::printJobEnded(device, WEXITSTATUS(status));
  } else {
    result.error = texts::printJobKilled(device, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

namespace {

// The name on a "Default NAME" line of an lpoptions file.
std::string lpoptionsDefault(const std::string& path) {
  // A file that cannot be opened yields no lines and so gives the same empty name as one without a
  // default.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Default ", 0) == 0 || line.rfind("default ", 0) == 0) {
      // Both prefixes are 8 characters long. The name stops at the first blank, so "Default office
      // sides=two" gives "office".
      std::string name = line.substr(8);
      const size_t end = name.find_first_of(" \t\r");
      return end == std::string::npos ? name : name.substr(0, end);
    }
  }
  return {};
}

}  // namespace

namespace {

// Runs `args` (found on PATH) with its standard output read into `out` and
// its messages dropped, in the C locale; false when it cannot be started or
// does not end with status 0.
bool readOutputOf(std::vector<std::string> args, std::string& out) {
  std::vector<std::string> env = {"LC_ALL=C", "LANG=C"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    // Inherited locale settings are left out, so that none of them competes with the two set
    // above.
    if (v.rfind("LC_", 0) != 0 && v.rfind("LANG=", 0) != 0 && v.rfind("LANGUAGE=", 0) != 0) env.emplace_back(v);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output does not inherit close-on-exec, so the child keeps it while
  // both original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  char buffer[4096];
  // End of file comes only once every write end is closed, which is why the parent has closed its
  // own. The pipe is drained before waitpid, because a child blocked on a full pipe would not
  // exit.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

PrinterLookup lookUpPrinter(const std::string& printer) {
  PrinterLookup found;
  std::string state, destinations;
  // Both early returns leave `answer` at its initial NoService.
  if (!readOutputOf({"lpstat", "-r"}, state) || state.rfind("scheduler is running", 0) != 0) return found;
  if (!readOutputOf({"lpstat", "-e"}, destinations)) return found;
  found.answer = PrinterKnown::Unknown;
  std::istringstream lines(destinations);
  for (std::string name; std::getline(lines, name);) {
    name = std::string(host::rtrim(name));
    if (name.empty()) continue;
    // The loop goes on after a match so that `known` lists every destination. The comparison must
    // come before the name is moved away.
    if (host::equalsNoCase(name, printer)) found.answer = PrinterKnown::Known;
    found.known.push_back(std::move(name));
  }
  return found;
}

std::string defaultPrinterName() {
  for (const char* var : {"LPDEST", "PRINTER"}) {
    const char* v = std::getenv(var);
    // A variable that is set but empty counts as not set, and the next source is tried.
    if (v && *v) return v;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::string name = lpoptionsDefault(std::string(home) + "/.cups/lpoptions");
    if (!name.empty()) return name;
  }
  return lpoptionsDefault("/etc/cups/lpoptions");
}

bool copyFileBytes(const std::string& from, const std::string& to, std::string& error) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    error = texts::fileFailed(from, texts::systemError(errno));
    return false;
  }
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    error = texts::fileFailed(to, texts::systemError(errno));
    std::fclose(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    if (std::fwrite(buf.data(), 1, n, out) != n) {
      error = texts::fileFailed(to, texts::systemError(errno));
      ok = false;
      break;
    }
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  if (ok && std::ferror(in)) {
    error = texts::fileFailed(from, texts::readError());
    ok = false;
  }
  std::fclose(in);
  // Buffered bytes may reach the file only at fclose, so a full disk can first show here. Testing
  // `ok` keeps an earlier error from being replaced.
  if (std::fclose(out) != 0 && ok) {
    error = texts::fileFailed(to, texts::systemError(errno));
    ok = false;
  }
  return ok;
}

}  // namespace platform
