// The texts of `retefuente run`: its help (with every option, explained in a
// payroll clerk's words, the host's global names only in brackets), the
// refusals of its options, and what it says at the end of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// One option of `run`: its name, its value's name ("" for a switch), what
// it does, and what holds when it is not given ("" when nothing needs saying).
// The command reads the options this table names.
struct RunOption {
  std::string_view name, value, what, deflt;
};
const std::vector<RunOption>& runOptions();

// retefuente run --help.
std::string runHelp();

// ---- Refusals of the options, each naming the option and its value.
// `global` is the host's global (or field) the value goes into.
std::string runValueTooLong(std::string_view option, std::string_view value, size_t length, size_t width,
                            std::string_view global);
std::string runNotADate(std::string_view option, std::string_view text);
std::string runPeriodReversed(std::string_view desde, std::string_view hasta);
std::string runNotANumber(std::string_view option, std::string_view text, int min, int max);
std::string runNotAYear(std::string_view text);
std::string runConceptEmpty();
std::string runFontStyle(std::string_view text);
std::string runFontColour(std::string_view text);
std::string runFontForm(std::string_view text);
std::string runUnknownDestination(std::string_view text);
std::string runOutputForm(std::string_view path);
std::string runOutputLineBreak();
std::string runOutputFolderMissing(std::string_view path, std::string_view folder);
std::string runPrinterEmpty();
// The print service is running and `printer` is none of `known`.
std::string runUnknownPrinter(std::string_view printer, const std::vector<std::string>& known);
std::string runPrintContradiction();
std::string runSigueMostrandoAnswer(std::string_view text);
std::string runAlDetenerAnswer(std::string_view text);
// `what` is an option or the environment variable.
std::string runNotSeconds(std::string_view what, std::string_view text, int64_t min, int64_t max);

// ---- The add-on and the end of a run.
std::string runAddOnNotLoaded(std::string_view path, std::string_view why);
std::string runAddOnWithoutProcedure(std::string_view path);
// What an escaped exception of the procedure is called when it has no text.
std::string runUnknownException();
// The problems listed at the end of the run, one a line.
std::string runProblem(std::string_view problem);
std::string runWorkNotSaved(std::string_view why);
std::string runProcedureFailed(std::string_view what);
std::string runApplicationEnded();
std::string runNotAllStored(std::string_view database);

}  // namespace texts
