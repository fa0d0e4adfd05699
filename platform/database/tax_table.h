// A tax table of one class (TIM) as a run keeps it in memory, in the order
// it reads it (DESDE, NULL first, then written order), and its look-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"
#include "platform/database/problem_log.h"

namespace platform {

struct TaxTableRow {
  std::string clase;
  bool desdeNull = false;
  double desde = 0;
  bool hastaNull = false;
  double hasta = 0;
  double var1 = 0, var2 = 0, var3 = 0;
};

// O_TABIMP: the first row with DESDE < base <= HASTA (a NULL DESDE never
// matches, a NULL HASTA has no top) copied into `tim`, and its place
// (from 1; 255 for any row after the 254th, named among `problems`); 0 and
// an empty `tim` when none matches.
uint8_t findTaxRow(const std::vector<TaxTableRow>& rows, std::string_view clase, double base, host::TimRecord& tim,
                   ProblemLog& problems);

}  // namespace platform
