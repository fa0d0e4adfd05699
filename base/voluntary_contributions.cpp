/*
 * Turns the sum of the voluntary grouping into a monthly figure and holds it to the law's two
 * limits, a percentage of income and an amount in UVT. The result stays in Run, where the 25 %
 * exemption subtracts it and the overall cap counts it as a benefit.
 */
#include "base/voluntary_contributions.h"

#include <algorithm>

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/caps.h"
#include "rules/divisors.h"
#include "rules/law_caps.h"
#include "run/parameters.h"

namespace srfsm {

void voluntaryContributions(Run& run) {
  run.voluntary = 0;
  run.voluntaryWindow = 0;
  readParameter(run, P::RetAgrPenVol);
  if (run.RetAgrPenVol.blank()) return;

  const bool s = modeS(run);
  const double divisor = s ? run.Denom_1 : run.DENOM_2;
  const double sum = accumulate(run, run.RetAgrPenVol, run.f_I, run.LOC.F_FIN);
  if (run.tracing())
    TraceLine(run)
        .text("Aportes Voluntarios y AFC ")
        .real(sum)
        .text(" de Agrupacion ")
        .raw(run.RetAgrPenVol)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .text(" divisor ")
        .real(divisor)
        .write();
  if (!(sum > 0)) return;
  if (!usableDivisor(run, divisor, s ? "DENOM_1$" : "DENOM_2$")) return;
  // Set only once the divisor is accepted, so after a refusal both figures are still 0.
  run.voluntaryWindow = sum;
  run.voluntary = sum / divisor;

  const host::LeyTope& cap = run.LEY.PENSION_VOLUNTARIA_AFC;
  if (!cap.present) return;
  const double ofIncome = run.LOC.BASEVLR * cap.PORCENTAJE / 100;
  const double inUvt = windowShare(run, cap);
  // With an income of 5,000,000 at 30 % and a UVT share of 1,200,000, the limits are 1,500,000 and
  // 1,200,000, and the smaller holds.
  const double top = cap.PORCENTAJE > 0 ? std::min(ofIncome, inUvt) : inUvt;
  run.voluntary = applyCap(run.voluntary, top);
  if (run.tracing()) {
    TraceLine line(run);
    line.text(" Tope Ley Aportes Voluntarios y AFC ")
        .real(top)
        .text(" Porcentaje ")
        .real(cap.PORCENTAJE)
        .text(" Tope Porcentaje ")
        .real(ofIncome);
    sharedCapPieces(line, run, cap).text(" Voluntarios ").real(run.voluntary);
    line.write();
  }
}

}  // namespace srfsm
