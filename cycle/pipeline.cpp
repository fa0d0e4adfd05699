#include "cycle/pipeline.h"

#include "base/accumulated_income.h"
#include "base/exempt_income.h"
#include "base/food_tickets.h"
#include "base/health_deductions.h"
#include "base/law_exempt_income.h"
#include "base/mandatory_deductions.h"
#include "base/overall_cap.h"
#include "base/voluntary_contributions.h"
#include "host/decimal.h"
#include "output/trace_log.h"
#include "rules/divisors.h"
#include "run/law.h"
#include "run/parameters.h"
#include "tax/deductible_variables.h"
#include "tax/health_deductible.h"
#include "tax/tax_table.h"

namespace srfsm {
namespace {

// Runs one stage; false when it left an error code, which ends the pipeline.
[[nodiscard]] bool ran(Run& run, void (*stage)(Run&)) {
  stage(run);
  return run.ERR <= 0;
}

}  // namespace

void POLT_01(Run& run) {
  if (!ran(run, calculaBase)) return;
  if (!(run.LOC.BASEVLR > 0)) {
    run.ERR = 1;
    TraceLine(run).text("Empleado sin acumulado ").raw(run.EMP.EMPLEADO).text(" ").raw(run.EMP.APELLIDOS).write();
    return;
  }

  // The cap of the mandatory deductions needs the income and the deductions;
  // the exempt income needs all four figures before it.
  if (!ran(run, calculaDeducObl) || !ran(run, calculaDeduc) || !ran(run, TopeDeducObl) || !ran(run, calculaDeducTik))
    return;
  if (run.tracing())
    TraceLine(run)
        .text("POLT_01  wDedObl$  ")
        .real(run.wDedObl)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" divisor ")
        .real(run.Denom_1)
        .write();

  // Under a version of the law after 2014 the 25 % comes after the other
  // items (exemptIncomeAfterItems, below).
  const bool law = laterLaw(run);
  if (law)
    run.SalExcento = 0;
  else if (!ran(run, VerPorcExc) || !ran(run, verBaseExc) || !ran(run, calculaSalExc))
    return;
  run.RPT.DEDUCIBLE = 0;
  if (run.tracing())
    TraceLine(run)
        .text(" RteBaseMes  ")
        .raw(run.RteBaseMes)
        .text(" SalExcento$ ")
        .real(run.SalExcento)
        .text(" LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" wDedObl$ ")
        .real(run.wDedObl)
        .text(" wDed$ ")
        .real(run.wDed)
        .write();

  // In mode S the mandatory and health deductions are divided by divisor 1,
  // like the income (outside it their stages divide them by divisor 2).
  if (modeS(run)) {
    if (!usableDivisor(run, run.Denom_1, "DENOM_1$")) return;
    run.SalExcento = run.SalExcento / run.Denom_1;
    run.LOC.BASEVLR = run.LOC.BASEVLR / run.Denom_1;
    run.wDedObl = run.wDedObl / run.Denom_1;
    run.wDed = run.wDed / run.Denom_1;
    if (run.tracing())
      TraceLine(run)
          .text(" CONVERTIDO A MES  SalExcento$ ")
          .real(run.SalExcento)
          .text(" LOC:BASEVLR ")
          .real(run.LOC.BASEVLR)
          .text(" wDedObl$ ")
          .real(run.wDedObl)
          .text(" wDed$ ")
          .real(run.wDed)
          .write();
  }

  run.RPT.SALARIO = run.LOC.BASEVLR;
  run.RPT.DED_OBL = run.wDedObl;
  // The voluntary contributions accumulate from f_I$, which DED_SAL's
  // REV_DENOM may move: they come first.
  if (law && !ran(run, voluntaryContributions)) return;
  if (!ran(run, VAR_TRAB) || !ran(run, DED_SAL)) return;
  if (law) {
    exemptIncomeAfterItems(run);
    overallCap(run);
    // The report's pension and AFC columns hold the voluntary contributions
    // too, and the base subtracts them with the mandatory ones.
    run.wDedObl = run.wDedObl + run.voluntary;
    run.RPT.DED_OBL = run.wDedObl;
    run.RPT.BASEDED = run.RPT.BASEDED.value() + run.voluntaryWindow;
  }
  run.RPT.DED_SAL = run.wDedsld;
  run.RPT.SLR_EXN = run.SalExcento;

  monthlyBase(run);
  if (run.tracing())
    TraceLine(run)
        .text(" Base ")
        .field(run.RPT.BASE)
        .text(" LOC:BASEVLR ")
        .field(run.RPT.SALARIO)
        .text(" Excento ")
        .field(run.RPT.SLR_EXN)
        .text(" Deducible ")
        .field(run.RPT.DEDUCIBLE)
        .text(" Obligatorias ")
        .real(run.wDedObl)
        .text(" TIKET ")
        .real(run.wDedTIK)
        .text(" wDed$ ")
        .real(run.wDed)
        .text(" wDedsld$ ")
        .real(run.wDedsld)
        .text(" rpt:ded_Sal ")
        .field(run.RPT.DED_SAL)
        .write();

  Ubica_RFT(run);
}

void monthlyBase(Run& run) {
  // Income and exempt income enter rounded to 2 decimals, the deductibles to
  // whole units, as the report fields hold them.
  const host::Decimal stored = run.RPT.SALARIO.decimal() - run.RPT.SLR_EXN.decimal() - run.RPT.DEDUCIBLE.decimal();
  const double base = stored.toReal() - run.wDedObl - run.wDedTIK - run.wDed - run.wDedsld;
  run.RPT.BASE = base;
}

}  // namespace srfsm
