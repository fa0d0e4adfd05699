#include "base/accumulated_income.h"

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/divisors.h"
#include "rules/segments.h"
#include "run/parameters.h"

namespace srfsm {
namespace {

// " LOC:BASEVLR ... W_VLR11$ ... W_VLR12$": written after the segments and
// again after the integral-salary reduction, with the same pieces.
void traceIncomeAndSegments(Run& run) {
  TraceLine(run)
      .text(" LOC:BASEVLR ")
      .real(run.LOC.BASEVLR)
      .text(" W_VLR11$ ")
      .real(run.W_VLR11)
      .text(" W_VLR12$ ")
      .real(run.W_VLR12)
      .write();
}

}  // namespace

void calculaBase(Run& run) {
  run.W_VLR11 = 0;
  run.W_VLR12 = 0;
  run.W_VLRAG2 = 0;

  run.LOC.BASEVLR = accumulate(run, run.RetSemBas, run.f_I, run.LOC.F_FIN);
  run.RPT.BASEDEV = run.LOC.BASEVLR;
  run.totalEarnings = run.LOC.BASEVLR;
  if (run.tracing())
    TraceLine(run)
        .text("Calcula Base Acumulada LOC:BASEVLR ")
        .real(run.LOC.BASEVLR)
        .text(" de Agrupacion ")
        .raw(run.RetSemBas)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .text(" DENOM_1$ ")
        .real(run.Denom_1)
        .write();
  if (!(run.LOC.BASEVLR > 0)) {
    run.LOC.BASEVLR = 0;
    return;
  }

  if (run.tracing())
    TraceLine(run)
        .text(" ANTES Base Acumulada ")
        .real(run.LOC.BASEVLR)
        .text(" divisor ")
        .real(run.Denom_1)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();
  calculaBase2(run);

  const bool S = modeS(run);
  if (!S && usableDivisor(run, run.Denom_1, "DENOM_1$")) run.LOC.BASEVLR = run.LOC.BASEVLR / run.Denom_1;
  if (run.tracing())
    TraceLine(run)
        .text(" DESPUES Base Acumulada ")
        .real(run.LOC.BASEVLR)
        .text(" divisor ")
        .real(run.Denom_1)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .text(" W_VLRAG2$ ")
        .real(run.W_VLRAG2)
        .write();

  run.LOC.BASEVLR = run.LOC.BASEVLR + run.W_VLRAG2;
  if (run.tracing()) TraceLine(run).text(" Base Total Acumulada ").real(run.LOC.BASEVLR).write();

  accumulateSegments(run, run.RetSemBas, {{run.Denom11, run.Denom12}, run.Denom_1, "DENOM_1$"},
                     {{"W_VLR11$ ", "W_VLR12$ "}, {nullptr, nullptr}, " DENOM_1$ "}, run.W_VLR11, run.W_VLR12);
  if (run.tracing()) traceIncomeAndSegments(run);

  // Integral salary: the kinds are compared as texts, case counting (a blank
  // kind matches a blank system kind).
  run.SalIntegral = run.EMP.TIPO_SALARIO == run.VSY.TIPO_SAL_INT ? 1 : 0;
  if (run.SalIntegral == 0) return;
  if (!run.RetSemPm1Ps1.is("I")) return;

  // Only a capital "E" selects the employee's own benefit factor.
  run.PrcPrestacional = run.VSY.PRC_PRESTACIONAL;
  if (run.RetSemPm1Ps2.isExactly("E") && run.EMP.PRC_PRESTACIONAL > 0) run.PrcPrestacional = run.EMP.PRC_PRESTACIONAL;

  // The second grouping is inside LOC:BASEVLR and is reduced with it; it is
  // not part of the segment values.
  run.LOC.BASEVLR = (1 - run.PrcPrestacional / 100) * run.LOC.BASEVLR;
  if (run.tracing())
    TraceLine(run)
        .text(" Base Acumulada ")
        .real(run.LOC.BASEVLR)
        .text(" % Prestacional Integral ")
        .real(run.PrcPrestacional)
        .write();
  run.W_VLR11 = run.W_VLR11 * (1 - run.PrcPrestacional / 100);
  run.W_VLR12 = run.W_VLR12 * (1 - run.PrcPrestacional / 100);
  if (run.tracing()) traceIncomeAndSegments(run);
}

void calculaBase2(Run& run) {
  run.W_VLRAG2 = 0;
  if (run.RetAgrupa_2.blank()) return;

  run.W_VLRAG2 = accumulate(run, run.RetAgrupa_2, run.f_I, run.LOC.F_FIN);
  if (run.tracing())
    TraceLine(run)
        .text("Calcula Base 2 Acumulada W_VLRAG2$ ")
        .real(run.W_VLRAG2)
        .text(" de Agrupacion ")
        .raw(run.RetAgrupa_2)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .text(" LOC:DIASLAB ")
        .whole(run.LOC.DIASLAB)
        .write();
  if (!(run.W_VLRAG2 > 0)) {
    run.W_VLRAG2 = 0;
    return;
  }

  // With 30 days worked or fewer the whole sum counts as one month's income.
  // In mode S it stays whole and the pipeline divides it inside LOC:BASEVLR.
  if (!modeS(run) && run.LOC.DIASLAB > 30 && usableDivisor(run, run.Denom_1, "DENOM_1$"))
    run.W_VLRAG2 = run.W_VLRAG2 / run.Denom_1;
  if (run.tracing())
    TraceLine(run)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .text(" LOC:DIASLAB ")
        .whole(run.LOC.DIASLAB)
        .text(" W_VLRAG2$ ")
        .real(run.W_VLRAG2)
        .text(" DENOM_1$ ")
        .real(run.Denom_1)
        .write();
}

}  // namespace srfsm
