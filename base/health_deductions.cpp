/*
 * Sums one grouping over the window into wDed$, brings the sum to a monthly figure outside mode S,
 * and with a cut day fills the two segment figures beside it. Each step works on what the one
 * before left in Run, so the order is fixed: clear, accumulate, test the sign, divide, then the
 * segments.
 */
#include "base/health_deductions.h"

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/divisors.h"
#include "rules/segments.h"
#include "run/parameters.h"

namespace srfsm {

void calculaDeduc(Run& run) {
  // The default "No" is not blank: the accumulation then runs under the code
  // "No" (which normally has no concepts).
  readParameter(run, P::PrfAgr_Ded_Sl);
  if (run.tracing())
    TraceLine(run)
        .text(" PrfAgr_Ded_SL ")
        .raw(run.PrfAgr_Ded_Sl)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .write();

  run.wDed = 0;
  run.wDed11 = 0;
  run.wDed12 = 0;
  if (run.PrfAgr_Ded_Sl.blank()) return;

  run.wDed = accumulate(run, run.PrfAgr_Ded_Sl, run.f_I, run.LOC.F_FIN);
  if (run.tracing())
    TraceLine(run)
        .text(" calculaDeduc Deduciones Salud ")
        .real(run.wDed)
        .text(" de Agrupacion ")
        .raw(run.PrfAgr_Ded_Sl)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .write();
  // A negative sum becomes 0, since a base that subtracts it would otherwise grow. The segments
  // keep the 0 given above.
  if (!(run.wDed > 0)) {
    run.wDed = 0;
    return;
  }

  const bool S = modeS(run);
  if (run.tracing())
    TraceLine(run)
        .text(" Antes Deduciones Salud ")
        .real(run.wDed)
        .text(" divisor ")
        .real(run.DENOM_2)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();
  // Testing S first matters: in mode S the divisor is not used, so usableDivisor gets no chance to
  // refuse it and set ERR#. A sum of 1,200,000 with DENOM_2$ 6 becomes 200,000; in mode S it stays
  // 1,200,000.
  if (!S && usableDivisor(run, run.DENOM_2, "DENOM_2$")) run.wDed = run.wDed / run.DENOM_2;
  if (run.tracing())
    TraceLine(run)
        .text(" Despues Deduciones Salud ")
        .real(run.wDed)
        .text(" divisor ")
        .real(run.DENOM_2)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();

  if (!(run.PrfFechaCorte > 0)) return;
  accumulateSegments(run, run.PrfAgr_Ded_Sl, {{run.Denom21, run.Denom22}, run.DENOM_2, "DENOM_2$"},
                     {{" wDed11$ ", " wDed12$ "}, {" divisor Denom21$ ", " divisor Denom22$ "}, " divisor "},
                     run.wDed11, run.wDed12);
  if (run.tracing()) TraceLine(run).text(" wDed11$ ").real(run.wDed11).text(" wDed12$ ").real(run.wDed12).write();
}

}  // namespace srfsm
