// The work-variable deductibles. Trace texts are quoted as the routines
// have always written them (see output/trace_log.h); the grouping code and
// RetBaseMaxSld appear at their stored length, RetTipoTopeSalud without its
// trailing blanks.
#include "tax/deductible_variables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "host/day_number.h"
#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/caps.h"
#include "rules/divisors.h"
#include "rules/law_caps.h"
#include "run/law.h"
#include "run/parameters.h"

namespace srfsm {

namespace {

// The opening pieces of the line before a cap and of the line after it.
struct CapLines {
  std::string_view before, after;
};

// A monthly cap of the law on one deductible: the line before and, when the
// cap lowers the value, the line after.
void capOfTheLaw(Run& run, double& value, const host::LeyTope& cap, CapLines lines) {
  if (!cap.present) return;
  const double top = monthlyCap(run, cap);
  if (run.tracing())
    TraceLine(run).text(lines.before).real(value).text(" Tope ").real(top).text(" UVT ").real(cap.UVT).write();
  if (!capApplies(value, top)) return;
  value = top;
  if (run.tracing()) TraceLine(run).text(lines.after).real(value).write();
}

// Dependants under the law: the work variable RetNroOtrVar, capped at the
// smaller of a percentage of the monthly income and a cap in UVT.
void dependantsOfTheLaw(Run& run) {
  run.DedOtrVar = 0;
  readParameter(run, P::RetNroOtrVar);
  if (run.RetNroOtrVar < 1) return;
  run.DedOtrVar = run.host.LEERVRBTRB(static_cast<uint8_t>(run.RetNroOtrVar & 0xFF));
  const host::LeyTope& cap = run.LEY.DEPENDIENTES;
  if (!(run.DedOtrVar > 0) || !cap.present) return;

  const double ofIncome = run.LOC.BASEVLR * cap.PORCENTAJE / 100;
  const double inUvt = monthlyCap(run, cap);
  const double top = cap.PORCENTAJE > 0 ? std::min(ofIncome, inUvt) : inUvt;
  if (run.tracing())
    TraceLine(run)
        .text(" TOPE LEY DE DEPENDIENTES, DedOtrVar$ ")
        .real(run.DedOtrVar)
        .text(" ")
        .real(cap.PORCENTAJE)
        .text("% Ingreso ")
        .real(ofIncome)
        .text(" Tope UVT ")
        .real(inUvt)
        .text(" UVT ")
        .real(cap.UVT)
        .write();
  if (!capApplies(run.DedOtrVar, top)) return;
  run.DedOtrVar = top;
  if (run.tracing())
    TraceLine(run).text(" DESPUES DE VERIFICAR TOPE LEY DE DEPENDIENTES, DedOtrVar$ ").real(run.DedOtrVar).write();
}

}  // namespace

void VAR_TRAB(Run& run) {
  // Under a version after 2014 the law's caps in UVT replace the policy's
  // caps and the health maximum.
  const bool law = laterLaw(run);
  run.DedSld = run.host.LEERVRBTRB(run.PRF.VAR_SALUD);
  if (run.tracing()) TraceLine(run).text("VAR_TRAB Deducible Salud ").real(run.DedSld).write();

  if (law)
    capOfTheLaw(run, run.DedSld, run.LEY.MEDICINA_PREPAGADA,
                {" TOPE LEY SALUD PREPAGADA, DedSld$ ", " DESPUES DE VERIFICAR TOPE LEY SALUD PREPAGADA, DedSld$ "});
  else
    TOPE_SALUD(run);

  run.DedViv = run.host.LEERVRBTRB(run.PRF.VAR_VIVIENDA);
  BASE_VIV(run);
  if (law)
    capOfTheLaw(run, run.DedViv, run.LEY.INTERESES_VIVIENDA,
                {" TOPE LEY DE VIVIENDA, DedViv$ ", " DESPUES DE VERIFICAR TOPE LEY DE VIVIENDA, DedViv$ "});
  else
    TOPE_VIV(run);
  if (run.tracing()) TraceLine(run).text(" Deducible Vivienda ").real(run.DedViv).write();

  if (law)
    dependantsOfTheLaw(run);
  else
    TOPE_OTRVAR(run);

  run.RPT.DEDUCIBLE = run.DedSld + run.DedViv + run.DedOtrVar;
  if (run.tracing()) TraceLine(run).text(" Total Deducible ").field(run.RPT.DEDUCIBLE).write();
  if (law) return;

  readParameter(run, P::RetBaseMaxSld);
  run.LOC.SALARIO = run.LOC.BASEVLR;
  switch (std::toupper(static_cast<unsigned char>(run.RetBaseMaxSld.first()))) {
    case 'A':
      run.LOC.SALARIO = run.LOC.BASEVLR - run.wDedObl;
      break;
    case 'E':
      run.LOC.SALARIO = run.LOC.BASEVLR - run.SalExcento - run.wDedObl;
      break;
    default:
      break;
  }
  if (run.tracing())
    TraceLine(run)
        .text(" Porcentaje Excento ")
        .real(run.wPrcExn)
        .text(" Var de Salud ")
        .real(run.DedSld)
        .text(" Var Vivienda ")
        .real(run.DedViv)
        .text(" PRF:Prc_Exn ")
        .real(run.PRF.Prc_Exn)
        .text(" PrfBaseMaxSld ")
        .raw(run.RetBaseMaxSld)
        .text(" LOC:SALARIO ")
        .real(run.LOC.SALARIO)
        .write();

  if (!(run.DedSld > 0) || !(run.PRF.Prc_Exn > 0)) return;

  run.MaxSalud = run.LOC.SALARIO * run.PRF.Prc_Exn / 100;
  if (run.tracing())
    TraceLine(run)
        .text(" Maximo para Salud ")
        .real(run.MaxSalud)
        .text(" Var de Salud ")
        .real(run.DedSld)
        .text(" PRF:Prc_Exn ")
        .real(run.PRF.Prc_Exn)
        .text(" SALARIO ")
        .real(run.LOC.SALARIO)
        .write();

  // The maximum limits the health part of the total only; DedSld$ keeps the
  // capped work variable. A salary of reference of 0 or less gives a maximum
  // of 0 or less, which like every cap of 0 or less is no cap.
  if (run.MaxSalud > 0 && capApplies(run.DedSld, run.MaxSalud))
    run.RPT.DEDUCIBLE = run.MaxSalud + run.DedViv + run.DedOtrVar;
}

void TOPE_SALUD(Run& run) {
  if (run.tracing()) TraceLine(run).text(" TOPE SALUD, DedSld$ ").real(run.DedSld).write();
  if (!(run.DedSld > 0)) return;

  readParameter(run, P::RetTipoTopeSalud);
  const double earnings = run.totalEarnings;
  if (run.tracing())
    TraceLine(run)
        .text(" TIPO DE TOPE PARA SALUD ")
        .trimmed(run.RetTipoTopeSalud.full())
        .text(" TOTAL DE DEVENGADO ")
        .real(earnings)
        .text(" DedSld$ ")
        .real(run.DedSld)
        .write();

  if (run.RetTipoTopeSalud.is("P")) {
    // RetPorcSalud is held already divided by 100 (400 is held as 4), and
    // the maximum divides by 100 once more: 400 on earnings of 1000 is 40.
    readParameter(run, P::RetPorcSalud);
    const double percentage = run.RetPorcSalud;
    if (run.tracing())
      TraceLine(run)
          .text(" POR PORCENTAJE MAXIMO DE DEVENGADOS, PORCENTAJE ")
          .real(percentage)
          .text(" TOTAL DE DEVENGADO ")
          .real(earnings)
          .text(" DedSld$ ")
          .real(run.DedSld)
          .write();
    if (!(percentage > 0) || !(earnings > 0)) return;

    const double maximum = earnings * percentage / 100;
    if (run.tracing())
      TraceLine(run)
          .text(" MAXIMO SALUD ")
          .real(maximum)
          .text(" PORCENTAJE ")
          .real(percentage)
          .text(" TOTAL DE DEVENGADO ")
          .real(earnings)
          .text(" DedSld$ ")
          .real(run.DedSld)
          .write();
    if (capApplies(run.DedSld, maximum)) {
      run.DedSld = maximum;
      // This branch does not read RetTopeSalud: the line shows the value of
      // the last fixed-cap read of the run (0 if there was none).
      if (run.tracing())
        TraceLine(run)
            .text(" TOTAL DE DEVENGADO ")
            .real(earnings)
            .text(" TOPE DE SALUD ")
            .real(run.RetTopeSalud)
            .text(" DedSld$ ")
            .real(run.DedSld)
            .write();
    }
    return;
  }

  // Fixed cap on the earnings: an employee who earns more than the cap has
  // no health deductible; earnings equal to the cap keep it.
  readParameter(run, P::RetTopeSalud);
  const double cap = run.RetTopeSalud;
  if (run.tracing())
    TraceLine(run)
        .text(" TOTAL DE DEVENGADOS CON TOPE, TOPE DE SALUD ")
        .real(cap)
        .text(" TOTAL DE DEVENGADO ")
        .real(earnings)
        .text(" DedSld$ ")
        .real(run.DedSld)
        .write();
  if (!(cap > 0) || !(earnings > 0)) return;
  if (capApplies(earnings, cap)) {
    run.DedSld = 0;
    if (run.tracing())
      TraceLine(run)
          .text(" TOTAL DE DEVENGADO ")
          .real(earnings)
          .text(" TOPE DE SALUD ")
          .real(cap)
          .text(" DedSld$ ")
          .real(run.DedSld)
          .write();
  }
}

void BASE_VIV(Run& run) {
  readParameter(run, P::RetAgrupBaseViv);
  if (run.RetAgrupBaseViv.blank()) return;

  run.wVivieda = accumulate(run, run.RetAgrupBaseViv, host::truncateDay(run.f_I), run.LOC.F_FIN);
  if (!(run.wVivieda > 0)) return;

  // A divisor of 0 or less cannot make a monthly figure: the employee gets
  // ERR# 2 and DedViv$ keeps the work variable's amount.
  if (!usableDivisor(run, run.Denom_1, "Denom_1$")) return;
  run.DedViv = run.wVivieda / run.Denom_1;
  if (run.tracing())
    TraceLine(run)
        .text(" Buscar Base de Vivienda por Agrupacion ")
        .raw(run.RetAgrupBaseViv)
        .text(" wVivieda$ ")
        .real(run.wVivieda)
        .text(" DedViv$ ")
        .real(run.DedViv)
        .text(" Denom_1$ ")
        .real(run.Denom_1)
        .write();
}

void TOPE_VIV(Run& run) {
  readParameter(run, P::RetMnjTopViv);
  if (!run.RetMnjTopViv.is("S")) return;
  if (!(run.DedViv > 0)) return;
  readParameter(run, P::RetTopViv);
  if (!(run.PrfTopViv > 0)) return;

  if (run.tracing())
    TraceLine(run).text(" TOPE DE VIVIENDA, DedViv$ ").real(run.DedViv).text(" PrfTopViv ").real(run.PrfTopViv).write();
  if (capApplies(run.DedViv, run.PrfTopViv)) {
    run.DedViv = run.PrfTopViv;
    if (run.tracing())
      TraceLine(run)
          .text(" DESPUES DE VERIFICAR TOPE DE VIVIENDA, DedViv$ ")
          .real(run.DedViv)
          .text(" PrfTopViv ")
          .real(run.PrfTopViv)
          .write();
  }
}

void TOPE_OTRVAR(Run& run) {
  run.DedOtrVar = 0;
  readParameter(run, P::RetNroOtrVar);
  if (run.RetNroOtrVar < 1) return;

  // LEERVRBTRB takes a BYTE: numbers above 255 reach it as their low byte.
  run.DedOtrVar = run.host.LEERVRBTRB(static_cast<uint8_t>(run.RetNroOtrVar & 0xFF));
  if (!(run.DedOtrVar > 0)) return;
  readParameter(run, P::RetTopOtrVar);
  if (!(run.PrfTopOtrVar > 0)) return;

  if (run.tracing())
    TraceLine(run)
        .text(" TOPE DE OTRA VARIABLE, DedOtrVar$ ")
        .real(run.DedOtrVar)
        .text(" PrfTopOtrVar ")
        .real(run.PrfTopOtrVar)
        .write();
  if (capApplies(run.DedOtrVar, run.PrfTopOtrVar)) {
    run.DedOtrVar = run.PrfTopOtrVar;
    if (run.tracing())
      TraceLine(run)
          .text(" DESPUES DE VERIFICAR TOPE DE OTRA VARIABLE, DedOtrVar$ ")
          .real(run.DedOtrVar)
          .text(" PrfTopOtrVar ")
          .real(run.PrfTopOtrVar)
          .write();
  }
}

}  // namespace srfsm
