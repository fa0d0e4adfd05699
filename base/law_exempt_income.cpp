/*
 * Applies the law's percentage to what is left of the labour income once the other items are out,
 * then holds the result to the cap's share for the window. It works on figures earlier stages left
 * in Run and leaves SalExcento$ for the overall cap, which may lower it again.
 */
#include "base/law_exempt_income.h"

#include "output/trace_log.h"
#include "rules/caps.h"
#include "rules/law_caps.h"

namespace srfsm {

void exemptIncomeAfterItems(Run& run) {
  const host::LeyTope& cap = run.LEY.RENTA_EXENTA_25;
  run.wPrcExn = cap.PORCENTAJE / 100;
  // A net of 5,000,000 less 300,000 deductible and 200,000 voluntary leaves 4,500,000; at 25 %
  // that exempts 1,125,000.
  const double base = netLabourIncome(run) - run.RPT.DEDUCIBLE.value() - run.voluntary;
  run.SalExcento = base > 0 ? base * run.wPrcExn : 0;
  if (run.tracing())
    TraceLine(run)
        .text(" Renta Exenta Base ")
        .real(base)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" Obligatorias ")
        .real(run.wDedObl)
        .text(" wDed$ ")
        .real(run.wDed)
        .text(" TIKET ")
        .real(run.wDedTIK)
        .text(" wDedsld$ ")
        .real(run.wDedsld)
        .text(" Deducible ")
        .field(run.RPT.DEDUCIBLE)
        .text(" Voluntarios ")
        .real(run.voluntary)
        .text(" % exc ")
        .real(run.wPrcExn)
        .write();
  // The percentage was already applied above, so an absent cap skips only the limit.
  if (!cap.present) return;

  const double share = windowShare(run, cap);
  run.SalExcento = applyCap(run.SalExcento, share);
  if (run.tracing()) {
    TraceLine line(run);
    line.text(" Tope Ley Renta Exenta ").real(share);
    sharedCapPieces(line, run, cap).text(" divisor ").real(run.Denom_1).text(" SalExcento$ ").real(run.SalExcento);
    line.write();
  }
}

}  // namespace srfsm
