#include "base/food_tickets.h"

#include <string_view>

#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/caps.h"
#include "rules/divisors.h"
#include "rules/law_caps.h"
#include "run/law.h"
#include "run/parameters.h"

namespace srfsm {
namespace {

// So many minimum wages, the wage named by `word` (trailing blanks removed,
// case ignored, leading blanks counting), tested in the order "Convencional",
// "Legal", "Empresa", "Informado"; any other word gives 0, so that any
// positive figure exceeds it. RetTopTik already holds the parameter divided
// by 100 (the one division of the reader: 150 -> 1.5).
double minimumWages(const Run& run, const FixedText<20>& word, double count) {
  if (word.is("Convencional")) return run.VSY.SAL_MIN_CONV * count;
  if (word.is("Legal")) return run.VSY.SAL_MIN_LEGA * count;
  if (word.is("Empresa")) return run.VSY.SAL_MIN_EMPR * count;
  if (word.is("Informado")) {
    double cap = run.VSY.SAL_MIN_CONV * count;
    if (run.RetTopTik > 0) cap = run.RetTopTik * count;
    return cap;
  }
  return 0;
}

// Lines 2 and 4.
void traceBase(Run& run) {
  TraceLine(run)
      .text(" Base Tiket ")
      .real(run.wBaseTIK)
      .text(" divisor ")
      .real(run.Denom_1)
      .text(" RetDivTik ")
      .real(run.RetDivTik)
      .text(" DivisorTiket$ ")
      .real(run.DivisorTiket)
      .write();
}

// The common end of lines 5 and 6, from " Vsy:SAL_MIN_CONV ".
TraceLine& wagesAndFigures(TraceLine& line, const Run& run) {
  return line.text(" Vsy:SAL_MIN_CONV ")
      .real(run.VSY.SAL_MIN_CONV)
      .text(" Vsy:SAL_MIN_LEGA ")
      .real(run.VSY.SAL_MIN_LEGA)
      .text(" Vsy:SAL_MIN_EMPR ")
      .real(run.VSY.SAL_MIN_EMPR)
      .text(" wBaseTIK$ ")
      .real(run.wBaseTIK)
      .text(" TopBase$ ")
      .real(run.TopBase)
      .text(" wDedTIK$ ")
      .real(run.wDedTIK)
      .text(" RetTopTik ")
      .real(run.RetTopTik);
}

// wBaseTIK$ := the grouping RetAgBaseTik over the window, by DivisorTiket$.
void baseOfReference(Run& run) {
  run.wBaseTIK = accumulate(run, run.RetAgBaseTik, run.f_I, run.LOC.F_FIN);
  if (run.tracing())
    TraceLine(run)
        .text(" Base Tiket wBaseTIK$ ")
        .real(run.wBaseTIK)
        .text(" de Agrupacion ")
        .raw(run.RetAgBaseTik)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .write();
  if (usableDivisor(run, run.DivisorTiket, "DivisorTiket$")) run.wBaseTIK = run.wBaseTIK / run.DivisorTiket;
  if (run.tracing()) traceBase(run);
}

// The law's caps in UVT in place of the minimum wages: the employee whose
// monthly salary of reference is within ALIMENTACION_SALARIO keeps the
// deduction, capped at ALIMENTACION. Without its grouping the salary of
// reference is the monthly income, so that the law's test always applies
// (this stage runs before the pipeline's conversion: in mode S the income
// is still the window's total).
void foodCapsOfTheLaw(Run& run) {
  readParameter(run, P::RetAgBaseTik);
  if (!run.RetAgBaseTik.blank()) {
    baseOfReference(run);
  } else if (!modeS(run)) {
    run.wBaseTIK = run.LOC.BASEVLR;
  } else {
    if (!usableDivisor(run, run.Denom_1, "DENOM_1$")) return;
    run.wBaseTIK = run.LOC.BASEVLR / run.Denom_1;
  }
  if (!(run.wBaseTIK > 0)) {
    run.wDedTIK = 0;
    return;
  }

  const host::LeyTope& salary = run.LEY.ALIMENTACION_SALARIO;
  if (salary.present) {
    run.TopBase = monthlyCap(run, salary);
    if (run.tracing())
      TraceLine(run)
          .text(" Tope Ley Base Tiket ")
          .real(run.TopBase)
          .text(" UVT ")
          .real(salary.UVT)
          .text(" wBaseTIK$ ")
          .real(run.wBaseTIK)
          .text(" wDedTIK$ ")
          .real(run.wDedTIK)
          .write();
    // A salary equal to the cap qualifies.
    if (run.TopBase < run.wBaseTIK) {
      run.wDedTIK = 0;
      return;
    }
  }

  const host::LeyTope& food = run.LEY.ALIMENTACION;
  if (!food.present) return;
  run.TopTik = monthlyCap(run, food);
  if (run.tracing())
    TraceLine(run)
        .text(" Tope Ley Tiket ")
        .real(run.TopTik)
        .text(" UVT ")
        .real(food.UVT)
        .text(" wDedTIK$ ")
        .real(run.wDedTIK)
        .write();
  run.wDedTIK = applyCap(run.wDedTIK, run.TopTik);
  if (run.tracing()) TraceLine(run).text(" wDedTIK$ ").real(run.wDedTIK).text(" TopTik$ ").real(run.TopTik).write();
}

}  // namespace

void calculaDeducTik(Run& run) {
  run.wDedTIK = 0;
  if (run.RetAgTik.blank()) return;

  run.wDedTIK = accumulate(run, run.RetAgTik, run.f_I, run.LOC.F_FIN);
  run.DivisorTiket = run.Denom_1;
  readParameter(run, P::RetDivTik);
  if (run.RetDivTik > 0) run.DivisorTiket = run.RetDivTik;

  if (run.tracing())
    TraceLine(run)
        .text(" Tiket ")
        .real(run.wDedTIK)
        .text(" de Agrupacion ")
        .raw(run.RetAgTik)
        .text(" entre el ")
        .date(run.f_I)
        .text(" y el ")
        .date(run.LOC.F_FIN)
        .write();
  if (usableDivisor(run, run.DivisorTiket, "DivisorTiket$")) run.wDedTIK = run.wDedTIK / run.DivisorTiket;
  // Line 2 shows wBaseTIK$ as the previous employee left it.
  if (run.tracing()) traceBase(run);
  if (!(run.wDedTIK > 0)) {
    run.wDedTIK = 0;
    return;
  }

  if (laterLaw(run)) {
    foodCapsOfTheLaw(run);
    return;
  }

  // The base of reference: without its grouping the deduction stands uncapped.
  run.wBaseTIK = 0;
  readParameter(run, P::RetAgBaseTik);
  if (run.RetAgBaseTik.blank()) return;
  baseOfReference(run);
  if (!(run.wBaseTIK > 0)) {
    run.wDedTIK = 0;
    return;
  }

  // The base's cap: the employee qualifies while the base is within it (a
  // base equal to the cap qualifies).
  run.TopBase = 0;
  readParameter(run, P::RetSalTopeBas);
  if (run.RetSalTopeBas.blank()) return;
  readParameter(run, P::RetNSalTopeBas);
  if (!(run.RetNSalTopeBas > 0)) run.RetNSalTopeBas = 15;
  readParameter(run, P::RetTopTik);
  run.TopBase = minimumWages(run, run.RetSalTopeBas, run.RetNSalTopeBas);
  if (run.tracing()) {
    TraceLine line(run);
    line.text(" RetSalTopeBas ")
        .raw(run.RetSalTopeBas)
        .text(" RetNSalTopeBas ")
        .real(run.RetNSalTopeBas)
        .text(" TopBase$ ")
        .real(run.TopBase);
    wagesAndFigures(line, run).write();
  }
  if (run.TopBase < run.wBaseTIK) {
    run.wDedTIK = 0;
    return;
  }

  // The deduction's cap; "Informado" uses the RetTopTik read above.
  run.TopTik = 0;
  readParameter(run, P::RetSalTopeTik);
  if (run.RetSalTopeTik.blank()) return;
  readParameter(run, P::RetNSalTopeTik);
  if (!(run.RetNSalTopeTik > 0)) run.RetNSalTopeTik = 2;
  run.TopTik = minimumWages(run, run.RetSalTopeTik, run.RetNSalTopeTik);
  if (run.tracing()) {
    TraceLine line(run);
    line.text(" RetSalTopeTik ")
        .raw(run.RetSalTopeTik)
        .text(" RetNSalTopeTik ")
        .real(run.RetNSalTopeTik)
        .text(" TopTik$ ")
        .real(run.TopTik);
    wagesAndFigures(line, run).write();
  }
  run.wDedTIK = applyCap(run.wDedTIK, run.TopTik);
  if (run.tracing()) TraceLine(run).text(" wDedTIK$ ").real(run.wDedTIK).text(" TopTik$ ").real(run.TopTik).write();
}

}  // namespace srfsm
