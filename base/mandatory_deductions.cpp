/*
 * Sums the mandatory deductions and then, when the policy asks for it, cuts them down to a
 * percentage of income. The two routines meet in the wDedObl fields of Run: calculaDeducObl fills
 * them and TopeDeducObl lowers them in place, so the cap must run second, with the income base and
 * the segment incomes already known.
 */
#include "base/mandatory_deductions.h"

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/caps.h"
#include "rules/divisors.h"
#include "rules/segments.h"
#include "run/parameters.h"

namespace srfsm {

void calculaDeducObl(Run& run) {
  // Cleared before the blank test, so that an employee without the grouping does not inherit the
  // figures of the one before.
  run.wDedObl = 0;
  run.wDedObl11 = 0;
  run.wDedObl12 = 0;
  if (run.RetSemPen.blank()) return;

  run.wDedObl = accumulate(run, run.RetSemPen, run.f_I, run.LOC.F_FIN);
  // Taken before the sign test and the division, so RPT:BASEDED gets the undivided sum even when
  // the deduction itself ends as 0. A blank grouping returns earlier and leaves it untouched here.
  run.RPT.BASEDED = run.wDedObl;
  if (run.tracing())
    TraceLine(run)
        .text("calculaDeducObl Deduciones Obligatorias ")
        .real(run.wDedObl)
        .text(" de Agrupacion ")
        .raw(run.RetSemPen)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .write();
  if (!(run.wDedObl > 0)) {
    run.wDedObl = 0;
    return;
  }

  const bool S = modeS(run);
  if (run.tracing())
    TraceLine(run)
        .text(" ANTES Deduciones Obligatorias ")
        .real(run.wDedObl)
        .text(" divisor ")
        .real(run.DENOM_2)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();
  if (!S && usableDivisor(run, run.DENOM_2, "DENOM_2$")) run.wDedObl = run.wDedObl / run.DENOM_2;
  if (run.tracing())
    TraceLine(run)
        .text(" DESPUES Deduciones Obligatorias ")
        .real(run.wDedObl)
        .text(" divisor ")
        .real(run.DENOM_2)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();

  if (!(run.PrfFechaCorte > 0)) return;
  // Gives the segments their own divisors next to the total's. The total computed above is not
  // passed in, so it stays as it is until the cap replaces it.
  accumulateSegments(run, run.RetSemPen, {{run.Denom21, run.Denom22}, run.DENOM_2, "DENOM_2$"},
                     {{"wDedObl11$ ", "wDedObl12$ "}, {" divisor Denom21$ ", " divisor Denom22$ "}, " divisor "},
                     run.wDedObl11, run.wDedObl12);
  if (run.tracing())
    TraceLine(run).text(" wDedObl11$ ").real(run.wDedObl11).text(" wDedObl12$ ").real(run.wDedObl12).write();
}

void TopeDeducObl(Run& run) {
  // Only a capital "S" switches the cap on ("S" or "Si"): "s", " S" and the
  // default "No" leave it off, unlike the other one-letter switches.
  readParameter(run, P::RetTopeDedObl);
  if (run.RetTopeDedObl.first() != 'S') return;
  // A percentage of 0 or less means no cap, not a cap of 0 that would wipe out the deductions.
  if (!(run.PRF.Prc_DedObl > 0)) return;

  // With a base of 4,000,000 and 40 % the cap is 1,600,000, so a deduction of 2,000,000 comes down
  // to 1,600,000.
  run.TopeDedObl = run.LOC.BASEVLR * run.PRF.Prc_DedObl / 100;
  if (run.tracing())
    TraceLine(run)
        .text(" Calcula Tope Maximo DeducObl ")
        .real(run.TopeDedObl)
        .text(" Base ")
        .real(run.LOC.BASEVLR)
        .text(" Porcentaje Maximo DeducObl  ")
        .real(run.PRF.Prc_DedObl / 100)
        .text(" Deducciones Obligatoria ")
        .real(run.wDedObl)
        .write();
  run.wDedObl = applyCap(run.wDedObl, run.TopeDedObl);
  if (run.tracing())
    TraceLine(run)
        .text(" Tope Maximo DeducObl ")
        .real(run.TopeDedObl)
        .text(" Deducciones Obligatoria ")
        .real(run.wDedObl)
        .write();

  // Without a cut day the routine must stop here: the segments are 0, and the sum at the end would
  // replace the capped total with 0.
  if (!(run.PrfFechaCorte > 0)) return;

  // Each segment is held to its own income, which can bite where the total cap does not. At 40 %,
  // incomes of 3,000,000 and 1,000,000 give caps of 1,200,000 and 400,000; deductions of 1,500,000
  // and 100,000 then end as 1,300,000, although their 1,600,000 fits the total cap.
  run.MxmObl11 = run.W_VLR11 * run.PRF.Prc_DedObl / 100;
  run.MxmObl12 = run.W_VLR12 * run.PRF.Prc_DedObl / 100;
  if (run.tracing())
    TraceLine(run)
        .text(" Calcula Tope MxmObl11$ ")
        .real(run.MxmObl11)
        .text(" W_VLR11$ ")
        .real(run.W_VLR11)
        .text(" wDedObl11$ ")
        .real(run.wDedObl11)
        .text(" Calcula Tope MxmObl12$ ")
        .real(run.MxmObl12)
        .text(" W_VLR12$ ")
        .real(run.W_VLR12)
        .text(" wDedObl12$ ")
        .real(run.wDedObl12)
        .text(" Porc Maximo DeducObl  ")
        .real(run.PRF.Prc_DedObl / 100)
        .write();
  run.wDedObl11 = applyCap(run.wDedObl11, run.MxmObl11);
  run.wDedObl12 = applyCap(run.wDedObl12, run.MxmObl12);
  if (run.tracing())
    TraceLine(run)
        .text(" Tope Maximo MxmObl11$ ")
        .real(run.MxmObl11)
        .text(" wDedObl11$ ")
        .real(run.wDedObl11)
        .text(" Tope Maximo MxmObl12$ ")
        .real(run.MxmObl12)
        .text(" wDedObl12$ ")
        .real(run.wDedObl12)
        .write();

  // With the cap on and a cut day the mandatory deductions are the sum of the
  // two capped segments, whatever the total cap gave.
  run.wDedObl = run.wDedObl11 + run.wDedObl12;
}

}  // namespace srfsm
