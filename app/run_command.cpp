// `retefuente run DB [options]`: the payroll application calling SRFSM once.
//
// Everything that can be refused is checked before anything is opened: the
// options, the add-on, the database and its concept. Then the globals are
// set, the run's frame is opened on the database, and the procedure is
// called on a thread of its own bound to the host, as the application calls
// an add-on. The exit status says how the run ended (retefuente run --help).
// The law of the run (its version, the year of its UVT and tax table) is
// settled before the database is opened (law_of_run.h), and a run whose year
// lacks them is refused with the checks before a run, nothing written
// (prerun_checks.h). The run's frame takes the database's run lock: a second
// run on the same database waits for it, or is refused (status 2) when it
// waited too long; so does a run that meets another process's write
// transaction.
#include <dlfcn.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/install_paths.h"
#include "app/law_of_run.h"
#include "app/prerun_checks.h"
#include "app/run_options.h"
#include "host/day_number.h"
#include "platform/database/error.h"
#include "platform/platform_host.h"
#include "platform/texts/run.h"

namespace app {

namespace {

using Procedure = void (*)();

// The add-on beside the executable (or in the installed library folder);
// loaded once and kept for the process.
Procedure loadAddOn() {
  const std::string path = addOnPath();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw Refused(texts::runAddOnNotLoaded(path, ::dlerror()));
  void* symbol = ::dlsym(library, "SRFSM");
  if (symbol == nullptr) throw Refused(texts::runAddOnWithoutProcedure(path));
  return reinterpret_cast<Procedure>(symbol);
}

}  // namespace

int runCommand(const std::vector<std::string>& words) {
  const bool terminal = ::isatty(0) != 0 && ::isatty(2) != 0;
  const RunOptions options = parseRunOptions(words, terminal);
  const Procedure SRFSM = loadAddOn();
  const LawChoice law = lawOfRun(options);
  refuseMeaninglessRun(options, law);
  platform::PlatformHost host(options.database, options.answers, options.concepto);
  if (options.espera) host.data().setRunLockWait(*options.espera);
  if (options.limiteFiltro) host.data().setSelectionTimeLimit(*options.limiteFiltro);

  setRunGlobals(options, host::todayDayNumber(), host::timeOfDayNow());
  // A version after 2014 takes the UVT of the year of application; GLO:ANO
  // stays the period's year of the report header.
  if (law.later) host::SYF.ANO = law.year;
  host.LEY = leyRecord(law);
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
      escaped = texts::runUnknownException();
    }
    host::bindHost(nullptr);
  });
  caller.join();

  std::vector<std::string> problems;
  try {
    host.data().finishRun();
  } catch (const platform::Error& e) {
    problems.push_back(texts::runWorkNotSaved(e.what()));
  }
  if (!escaped.empty()) problems.push_back(texts::runProcedureFailed(escaped));
  for (const std::string& p : host.problems()) problems.push_back(p);
  for (const std::string& p : problems) std::cerr << texts::runProblem(p) << "\n";

  if (host.applicationEnded()) {
    std::cerr << texts::runApplicationEnded() << "\n";
    return kEnded;
  }
  // Bad data, output files and printing are reported above but leave a run
  // whose every database read and write succeeded a success; a failed or
  // undone write, or a failed read, never is.
  if (!escaped.empty() || host.databaseFailed()) {
    std::cerr << texts::runNotAllStored(options.database) << "\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
