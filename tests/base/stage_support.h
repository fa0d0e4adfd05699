// Shared by the stage tests of the withholding base: the half-year window of
// 2014 as the cycle leaves it, and the trace lines of one stage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/state.h"

namespace basetest {

inline constexpr int32_t kJan1 = 735234;   // 2014-01-01
inline constexpr int32_t kMar31 = 735323;  // 2014-03-31, the cut day of the cases that have one
inline constexpr int32_t kJun30 = 735414;  // 2014-06-30

// The window 01.01.2014 to 30.06.2014, six months of every divisor, tracing on.
inline void halfYear(srfsm::Run& run) {
  run.f_I = kJan1;
  run.LOC.F_FIN = kJun30;
  run.LOC.DIASLAB = 180;
  run.Denom_1 = 6;
  run.DENOM_2 = 6;
  run.Denom11 = 3;
  run.Denom12 = 3;
  run.Denom21 = 3;
  run.Denom22 = 3;
  run.Denombase11 = 3;
  run.Denombase21 = 3;
  run.RteBaseMes = "No";
  run.traceSwitch = 1;
}

// The lines that begin with `prefix`, in order.
inline std::vector<std::string> linesStarting(const std::vector<std::string>& lines, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (std::string_view(l).substr(0, prefix.size()) == prefix) out.push_back(l);
  return out;
}

// The lines that contain `needle`, in order.
inline std::vector<std::string> linesContaining(const std::vector<std::string>& lines, std::string_view needle) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find(needle) != std::string::npos) out.push_back(l);
  return out;
}

}  // namespace basetest
