#include "platform/report/print_service.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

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
  args.push_back(std::to_string(copies < 1 ? 1 : copies));
  args.push_back("--");
  args.push_back(file);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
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
  if (spawned != 0) {
    result.error = "the print service is not available (lp: " + std::string(std::strerror(spawned)) + ")";
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = "the print job could not be followed (" + std::string(std::strerror(errno)) + ")";
      return result;
    }
  }
  const std::string printer = device.empty() ? "the default printer" : "printer '" + device + "'";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.ok = true;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    result.error = "the print service is not available (lp could not be run)";
  } else if (WIFEXITED(status)) {
    result.error =
        "the print job for " + printer + " failed (lp ended with status " + std::to_string(WEXITSTATUS(status)) + ")";
  } else {
    result.error = "the print job for " + printer + " failed (lp was stopped by signal " +
                   std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + ")";
  }
  return result;
}

namespace {

// The name on a "Default NAME" line of an lpoptions file.
std::string lpoptionsDefault(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Default ", 0) == 0 || line.rfind("default ", 0) == 0) {
      std::string name = line.substr(8);
      const size_t end = name.find_first_of(" \t\r");
      return end == std::string::npos ? name : name.substr(0, end);
    }
  }
  return {};
}

}  // namespace

std::string defaultPrinterName() {
  for (const char* var : {"LPDEST", "PRINTER"}) {
    const char* v = std::getenv(var);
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
    error = from + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    error = to + ": " + std::strerror(errno);
    std::fclose(in);
    return false;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
    if (std::fwrite(buf.data(), 1, n, out) != n) {
      error = to + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  if (ok && std::ferror(in)) {
    error = from + ": read error";
    ok = false;
  }
  std::fclose(in);
  if (std::fclose(out) != 0 && ok) {
    error = to + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace platform
