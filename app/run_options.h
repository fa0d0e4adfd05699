// The options of `retefuente run`: read and checked before anything is
// opened, so that a refused command line writes nothing; then set into the
// host's globals as the payroll application sets them before it calls the
// procedure.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/answers.h"

namespace app {

struct RunOptions {
  std::string database;
  std::optional<int32_t> desde, hasta;  // day numbers
  std::string ano;                      // 4 digits, or empty
  bool anoGiven = false;                // --ano was given (else ano is the year of --hasta)
  std::optional<std::string> ley;       // --ley: the version of the law forced (law_choice.h)
  std::string mes, periodo;             // 2 digits each, or empty
  std::string concepto;                 // empty = the first row of CPT
  std::string filtro, empresa, tipoNomina, claseNomina;
  std::optional<std::string> usuario;  // nullopt = the login name
  platform::Answers answers;           // the dialogs' answers given in advance
  // The waits of the database layer: for another run and another process's
  // write transaction (RETEFUENTE_ESPERA), and the employee selection's time
  // limit (--limite-filtro); nullopt = the layer's own default.
  std::optional<std::chrono::seconds> espera, limiteFiltro;
  bool borrador = false;  // --borrador: a draft, EMP and EMV left as they are
};

// Reads `run DB [options]` (the options of texts::runOptions()) and the
// environment variable RETEFUENTE_ESPERA. `terminal` tells whether
// unanswered questions can be asked. Throws Refused naming the option (or
// the variable), the value and what is expected: also a --desde after
// --hasta, a destination that is none of the five, and a printer that the
// print service, when it is running, does not know.
RunOptions parseRunOptions(const std::vector<std::string>& words, bool terminal);

// The seconds of `text`, a whole number from `min` to `max`; throws Refused
// naming `what` (an option or a variable) and the value.
std::chrono::seconds secondsValue(const std::string& what, const std::string& text, int64_t min, int64_t max);

// Sets GLO and SYF for the run: the period, year, month, period, company,
// user, payroll type and class, filter, today's date and the time of day,
// SYF:ANO and SYF:CNFOPCION. `today` is a day number, `hora` hundredths of a
// second since midnight plus 1.
void setRunGlobals(const RunOptions& options, int32_t today, int32_t hora);

// Today as a day number and the time of day as the host counts it, from the
// local clock.
// The user's login name (empty when the system has none).
std::string loginName();

}  // namespace app
