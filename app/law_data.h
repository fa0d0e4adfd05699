// The law of procedure 2 as dated data: its versions (data/law_versions.csv)
// and the caps of each (data/law_caps.csv), with the legal source of every
// row. They are the program's knowledge of the law, read from the data
// folder at each run and never copied into a payroll database: a new reform
// needs new rules in the program as well as new rows, so the figures change
// with the program and cannot drift from the code that reads them. The UVT
// value of each year and the tax tables are the database's (ESSO, TIM).
//
// Both files are checked whole when read; a fault refuses the run (Refused,
// naming the file, the line and the fault, in Spanish).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"

namespace app {

struct LawVersion {
  std::string code;      // LEY, four digits
  int32_t desde = 0;     // the first calculation date of its rules, a day number
  std::string claseTim;  // the tax-table class of the years it is in force
  // The version as the host's LEY record holds it: LEY, NORMA, DESDE, the
  // switches and the caps (CLASE_TIM and APLICA_DESDE are the run's, set by
  // the choice of the run, law_choice.h).
  host::LeyRecord record;
};

struct LawBook {
  std::vector<LawVersion> versions;  // in order of DESDE; the first is version 2014

  // The version of that code; nullptr when there is none.
  const LawVersion* find(std::string_view code) const;
  // The version whose rules are in force on `day`: the latest DESDE on or
  // before it; a day before the first takes the first (version 2014, what
  // the add-on computed before the later versions existed).
  const LawVersion& inForceOn(int32_t day) const;
  // "2014, 2017, 2019, 2020 y 2023".
  std::string codes() const;
};

inline constexpr const char* kLawVersionsFile = "law_versions.csv";
inline constexpr const char* kLawCapsFile = "law_caps.csv";

// Reads and checks both files of `folder`. Every version after the first
// must have every cap but TOPE_GLOBAL (without it a version has no overall
// cap); the first, version 2014, takes its caps from the policy parameters
// and its rows only record the law.
LawBook readLawBook(const std::string& folder);

}  // namespace app
