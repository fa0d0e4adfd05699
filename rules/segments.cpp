/*
 * Sums one grouping on each side of the cut day and returns both sums through the caller's
 * references. One loop serves both segments: index i picks the dates, the share, the label and the
 * target, so those arrays must keep the same order.
 */
#include "rules/segments.h"

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/divisors.h"
#include "run/parameters.h"

namespace srfsm {

void accumulateSegments(Run& run, const FixedText<4>& grouping, const SegmentSplit& split, const SegmentTrace& names,
                        double& first, double& second) {
  if (!(run.PrfFechaCorte > 0)) return;
  double* const sums[2] = {&first, &second};
  const bool S = modeS(run);
  const double from[2] = {run.f_I, static_cast<double>(run.PrfFechaCorte) + 1};
  const int32_t to[2] = {run.PrfFechaCorte, run.LOC.F_FIN};
  for (int i = 0; i < 2; ++i) {
    if (!(split.share[i] > 0)) continue;
    *sums[i] = accumulate(run, grouping, from[i], to[i]);
    if (run.tracing()) {
      TraceLine line(run);
      line.text(names.label[i])
          .real(*sums[i])
          .text(" de Agrupacion ")
          .raw(grouping)
          .text(" entre el ")
          .date(from[i])
          .text(" y el ")
          .date(to[i]);
      if (names.shareName[i]) line.text(names.shareName[i]).real(split.share[i]);
      line.text(names.divisorLabel).real(split.divisor).write();
    }
    // The trace above shows the sum before this division. Mode S is tested first, so it never sets
    // ERR here; with an unusable divisor the sum stays undivided and ERR is 2.
    if (!S && usableDivisor(run, split.divisor, split.divisorName)) *sums[i] = *sums[i] / split.divisor;
  }
}

}  // namespace srfsm
