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

#include <cstdlib>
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
#include "app/run_summary.h"
#include "app/session.h"
#include "host/day_number.h"
#include "host/globals.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/run_review.h"
#include "platform/platform_host.h"
#include "platform/texts/corridas.h"
#include "platform/texts/revisar.h"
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

// What CORRIDAS records of this run when it starts.
platform::RunDescription describe(const RunOptions& o, const platform::PlatformHost& host) {
  platform::RunDescription d;
  d.draft = o.borrador;
  d.usuario = host::GLO.USUARIO.trimmed();
  d.version = std::string("retefuente ") + RETEFUENTE_VERSION;
  if (o.desde) d.desde = host::isoDate(*o.desde);
  if (o.hasta) d.hasta = host::isoDate(*o.hasta);
  // The year of the UVT and tax table the run used: under a later law the
  // year of application, which the law of the run has put in SYF:ANO.
  d.ano = host::SYF.ANO.trimmed();
  d.mes = o.mes;
  d.periodo = o.periodo;
  d.concepto = host.CPT.CONCEPTO;
  d.filtro = o.filtro;
  d.ley = host.LEY.LEY.trimmed();
  if (host.LEY.later()) d.claseTim = host.LEY.CLASE_TIM.trimmed();
  return d;
}

// The end of a recorded run: its number, its summary and where its outputs are.
void printRunEnd(platform::PlatformHost& host, const RunOptions& o) {
  const int64_t number = host.front().runNumber();
  if (number == 0) return;
  try {
    std::optional<platform::RunInfo> run;
    std::vector<std::string> lines;
    host.front().readRecord([&](platform::SqlSession& db) {
      run = platform::runInfo(db, number);
      if (run) lines = summaryLines(db, *run, 5, host.front().runTally());
    });
    if (!run) return;
    for (const std::string& line : lines) std::cout << line << "\n";
    const std::string base(host::SYF.TMPFILE.trimmed());
    std::vector<std::string> files = {base + ".pdf"};
    if (host::isDestination(host::SYF.DESTINO.full(), host::Destination::Archivo))
      files.push_back(base + std::string(host::kExportFileExtension));
    if (host::isDestination(host::SYF.DESTINO.full(), host::Destination::MetaFile))
      files.push_back(base + std::string(host::kPageIndexExtension));
    // A server's URI may hold a password: the next step names the server
    // by host and database only.
    std::cout << texts::runEndOutputs(files) << "\n"
              << texts::runEndNextStep(platform::databaseDisplayName(o.database), number, o.borrador) << "\n";
    std::cout.flush();
  } catch (const platform::Error& e) {
    std::cerr << texts::runProblem(e.what()) << "\n";
  }
}

}  // namespace

int runCommand(const std::vector<std::string>& words) {
  const bool terminal = ::isatty(0) != 0 && ::isatty(2) != 0;
  const RunOptions options = parseRunOptions(words, terminal);
  const Procedure SRFSM = loadAddOn();
  const LawChoice law = lawOfRun(options);
  refuseMeaninglessRun(options, law);
  platform::PlatformHost host(options.database, options.answers, options.concepto);
  if (options.espera) host.front().setRunLockWait(*options.espera);
  if (options.limiteFiltro) host.front().setSelectionTimeLimit(*options.limiteFiltro);

  setRunGlobals(options, host::todayDayNumber(), host::timeOfDayNow());
  // A version after 2014 takes the UVT of the year of application; GLO:ANO
  // stays the period's year of the report header.
  if (law.later) host::SYF.ANO = law.year;
  host.LEY = leyRecord(law);
  // Every run is recorded; RETEFUENTE_SIN_REGISTRO=1 leaves a direct run
  // unrecorded, for the benchmark that measures what recording costs.
  const char* unrecorded = std::getenv("RETEFUENTE_SIN_REGISTRO");
  if (options.borrador || unrecorded == nullptr || std::string(unrecorded) != "1")
    host.front().describeRun(describe(options, host));
  if (options.borrador) host.pageReport().setDraftMark(texts::draftMark(0));
  host.front().beginRun();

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

  host.front().finishRecording(host.applicationEnded());
  std::vector<std::string> problems;
  try {
    host.front().finishRun();
  } catch (const platform::Error& e) {
    problems.push_back(texts::runWorkNotSaved(e.what()));
  }
  if (!escaped.empty()) problems.push_back(texts::runProcedureFailed(escaped));
  for (const std::string& p : host.problems()) problems.push_back(p);
  for (const std::string& p : problems) std::cerr << texts::runProblem(p) << "\n";
  printRunEnd(host, options);

  if (host.applicationEnded()) {
    std::cerr << texts::runApplicationEnded() << "\n";
    return kEnded;
  }
  // Bad data, output files and printing are reported above but leave a run
  // whose every database read and write succeeded a success; a failed or
  // undone write, or a failed read, never is.
  if (!escaped.empty() || host.databaseFailed()) {
    std::cerr << texts::runNotAllStored(host.front().name()) << "\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
