// The texts of the law in force: the choice of the version of the law for a
// run (`retefuente run --ley`, the year of the UVT and of the table), the
// refusals of a run whose year of application has no UVT or no table, the
// faults of the law's data files, and the command `retefuente uvt`.
//
// Dates are shown as dd/mm/yyyy, day numbers as the host counts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// ---- The data files of the law (data/law_versions.csv, data/law_caps.csv)

// "retefuente: FILE, línea LINE: FAULT; ..." (line 0: the file as a whole).
std::string lawFileFault(std::string_view file, int64_t line, std::string_view fault);
std::string lawFileMissing(std::string_view path);
// The faults.
std::string lawColumnMissing(std::string_view column);
std::string lawVersionNotYear(std::string_view text);
std::string lawVersionTwice(std::string_view code);
std::string lawFirstVersionNot2014(std::string_view code);
std::string lawDateNotIso(std::string_view column, std::string_view text);
std::string lawDateNotLater(std::string_view text, std::string_view previous);
std::string lawTextBadLength(std::string_view column, size_t width);
std::string lawSwitchBad(std::string_view column, std::string_view text);
std::string lawCapUnknownVersion(std::string_view code);
std::string lawCapUnknownCode(std::string_view code, std::string_view known);
std::string lawCapTwice(std::string_view version, std::string_view code);
std::string lawPeriodBad(std::string_view text);
std::string lawUvtBad(std::string_view text);
std::string lawPercentBad(std::string_view text);
std::string lawCapMissing(std::string_view version, std::string_view code);
std::string lawNoVersions();

// ---- The choice of a run (`retefuente run`)

// "2014, 2017, 2019, 2020 y 2023".
std::string lawVersionList(const std::string* codes, size_t count);
std::string leyUnknown(std::string_view given, std::string_view versions);
std::string leyNeedsHasta(std::string_view ley);
// --ano given and not the year of application of a later version.
std::string anoNotApplicationYear(std::string_view ano, int32_t hasta, int32_t aplica, std::string_view year,
                                  std::string_view ley);
// What the payroll database lacks for the year of application of a later
// version, as `verificar` names it and `run` refuses with it
// (runLacksForTheLaw): the year's UVT value in ESSO, the table class of that
// year in TIM.
std::string uvtMissing(std::string_view year, std::string_view database, int32_t hasta, int32_t aplica,
                       std::string_view ley, std::string_view norma);
std::string taxTableMissing(std::string_view clase, std::string_view database, std::string_view year,
                            std::string_view ley, std::string_view dataFolder);
// "retefuente run: " + what is missing.
std::string runLacksForTheLaw(std::string_view missing);

// The help of --ley.
std::string leyOptionSets();
std::string leyOptionDefault();

// ---- `retefuente uvt DB AÑO VALOR [--reemplazar]`

std::string uvtHelp();
std::string uvtYearBad(std::string_view text);
std::string uvtValueBad(std::string_view text);
std::string uvtOtherValue(std::string_view database, std::string_view year, std::string_view stored,
                          std::string_view given);
std::string uvtAlreadyThere(std::string_view database, std::string_view year, std::string_view value);
std::string uvtAdded(std::string_view database, std::string_view year, std::string_view value);
std::string uvtReplaced(std::string_view database, std::string_view year, std::string_view before,
                        std::string_view value);

}  // namespace texts
