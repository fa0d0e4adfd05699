// The law of one run, chosen by date: the depuration rules are those of the
// version in force on the calculation date (the end of the period,
// --hasta), or of the version that --ley forces; the UVT and the tax table
// are those of the year in which the percentage is applied (Decreto 1625
// de 2016 art. 1.2.4.1.1). The calculation is made in the month after the
// period and the percentage applies from the month after that, so the
// application starts on the first day of the second month after --hasta: a
// June run (--hasta 2026-05-31) applies from 2026-07-01, a December run
// (--hasta 2026-11-30) from 2027-01-01, with the UVT and the table of 2027.
// The table's class is the one of the version in force on that first day,
// also when --ley forces the rules: a December 2018 run has the rules of
// 2017 and the table of 2019.
//
// Version 2014 stays what the add-on always computed: the year of its UVT
// is --ano or the year of --hasta (also in December), its class the policy
// record's PRF:Clase_TImp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/law_data.h"
#include "host/records.h"

namespace app {

struct LawChoice {
  LawVersion rules;    // the version whose rules apply
  bool later = false;  // a version after 2014
  // For a later version only:
  int32_t hasta = 0;           // the calculation date
  int32_t applicationDay = 0;  // the first day on which the percentage applies
  std::string year;            // the year of application: of the UVT (SYF:ANO) and of the table
  std::string claseTim;        // the table's class of that year
};

// The first day of the second month after the month of `hasta`.
int32_t applicationStart(int32_t hasta);

// The law of a run with the period's end `hasta` (none: the period is
// undefined, and the run is version 2014), the version `forced` by --ley
// (none: not forced) and the year `ano` given with --ano (empty: none).
// Throws Refused (Spanish) for a version that is not in the book, a later
// version without --hasta, and an --ano that is not the year of application
// of a later version (never a fallback to another year's UVT).
LawChoice chooseLaw(const LawBook& book, std::optional<int32_t> hasta, std::optional<std::string_view> forced,
                    std::string_view ano);

// The host's LEY record of the choice. Version 2014: LEY "2014", its norm,
// date and switches, no class and no caps (the add-on reads its own).
host::LeyRecord leyRecord(const LawChoice& choice);

}  // namespace app
