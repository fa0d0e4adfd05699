// The two segments of the window around the policy's cut day PrfFechaCorte:
// from f_I$ to the cut day, and from the day after it to LOC:F_FIN. The
// income and the deduction stages split a grouping's total the same way:
// each segment is accumulated only when its share of the stage's divisor is
// above 0, traced, and divided by the whole divisor (not by its share)
// unless the base is monthly (mode S). Without a cut day nothing is done.
#pragma once

#include <string_view>

#include "run/state.h"

namespace srfsm {

// How a stage names its segments in the trace: "<label><sum> de Agrupacion
// <grouping> entre el <from> y el <to>[<shareName><share>]<divisorLabel>
// <divisor>" (a segment's share only where the stage shows it).
struct SegmentTrace {
  const char* label[2];
  const char* shareName[2];  // nullptr: not shown
  const char* divisorLabel;
};

struct SegmentSplit {
  double share[2];               // Denom11$/Denom12$ or Denom21$/Denom22$
  double divisor;                // the stage's divisor
  std::string_view divisorName;  // as usableDivisor names it
};

// Sets the sums of the first and the second segment (each left as it is when
// that segment is not accumulated).
void accumulateSegments(Run& run, const FixedText<4>& grouping, const SegmentSplit& split, const SegmentTrace& names,
                        double& first, double& second);

}  // namespace srfsm
