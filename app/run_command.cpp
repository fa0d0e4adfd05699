// `retefuente run DB [options]`: the payroll application calling SRFSM once.
//
// Everything that can be refused is checked before anything is opened: the
// options, the add-on, the database and its concept. Then the globals are
// set, the run's frame is opened on the database, and the procedure is
// called on a thread of its own bound to the host, as the application calls
// an add-on. The exit status says how the run ended (retefuente run --help).
// The run's frame takes the database's run lock: a second run on the same
// database waits for it, or is refused (status 2) when it waited too long;
// so does a run that meets another process's write transaction.
#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/install_paths.h"
#include "app/prerun_checks.h"
#include "app/run_options.h"
#include "host/day_number.h"
#include "platform/database/error.h"
#include "platform/platform_host.h"

namespace app {

namespace {

using Procedure = void (*)();

// The add-on beside the executable (or in the installed library folder);
// loaded once and kept for the process.
Procedure loadAddOn() {
  const std::string path = addOnPath();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw Refused("retefuente run: cannot load the add-on " + path + ": " + ::dlerror());
  void* symbol = ::dlsym(library, "SRFSM");
  if (symbol == nullptr) throw Refused("retefuente run: the add-on " + path + " has no procedure SRFSM");
  return reinterpret_cast<Procedure>(symbol);
}

}  // namespace

int runCommand(const std::vector<std::string>& words) {
  const bool terminal = ::isatty(0) != 0 && ::isatty(2) != 0;
  const RunOptions options = parseRunOptions(words, terminal);
  const Procedure SRFSM = loadAddOn();
  refuseMeaninglessRun(options);
  platform::PlatformHost host(options.database, options.answers, options.concepto);
  if (options.espera) host.data().setRunLockWait(*options.espera);
  if (options.limiteFiltro) host.data().setSelectionTimeLimit(*options.limiteFiltro);

  setRunGlobals(options, host::todayDayNumber(), host::timeOfDayNow());
  host.data().beginRun();

  // The procedure catches its own ending; anything else that escapes it is a
  // fault of the add-on, reported here rather than taking the process down.
  std::string escaped;
  std::thread caller([&] {
    host::bindHost(&host);
    try {
      SRFSM();
    } catch (const std::exception& e) {
      escaped = e.what();
    } catch (...) {
      escaped = "an unknown exception";
    }
    host::bindHost(nullptr);
  });
  caller.join();

  std::vector<std::string> problems;
  try {
    host.data().finishRun();
  } catch (const platform::Error& e) {
    problems.push_back(std::string("the run's work could not be saved: ") + e.what());
  }
  if (!escaped.empty()) problems.push_back("the procedure SRFSM failed: " + escaped);
  for (const std::string& p : host.problems()) problems.push_back(p);
  for (const std::string& p : problems) std::cerr << "retefuente run: " << p << "\n";

  if (host.applicationEnded()) {
    std::cerr << "retefuente run: the application was ended at a stop message\n";
    return kEnded;
  }
  // Bad data, output files and printing are reported above but leave a run
  // whose every database read and write succeeded a success; a failed or
  // undone write, or a failed read, never is.
  if (!escaped.empty() || host.databaseFailed()) {
    std::cerr << "retefuente run: the run did not store everything it should have in " << options.database
              << " (listed above)\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
