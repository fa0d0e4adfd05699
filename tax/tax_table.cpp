// The tax-table lookup and the percentage. Trace texts are quoted as the
// routines have always written them (see output/trace_log.h); the two
// " Base de Tabla " lines go straight into the trace log, without the stop
// message of a failed write.
#include "tax/tax_table.h"

#include "host/decimal.h"
#include "output/trace_log.h"
#include "rules/caps.h"
#include "rules/divisors.h"
#include "run/law.h"

namespace srfsm {

void Ubica_RFT(Run& run) {
  TOPE_BASE(run);
  run.RPT.RFTE_ANT = run.EMP.PORC_RETENCION;
  run.RPT.RFTE_ACT = 0;
  run.wBaseconvertir = run.RPT.BASE.value();
  TABLA_RFT(run);
  run.RPT.BASE = run.BaseTabla;
  run.RPT.RFTE_ACT = run.rate;
  if (run.tracing())
    TraceLine(run)
        .text("Ubica_RFT % Retencion  ")
        .field(run.RPT.RFTE_ACT)
        .text(" tasa marginal Variable 1 Tabla ")
        .real(run.TIM.VAR1)
        .text(" el descuento de UVT Variable 2 Tabla ")
        .real(run.TIM.VAR2)
        .text(" las UVT a adicionar Variable 3 Tabla ")
        .real(run.TIM.VAR3)
        .text(" Impuesto$ ")
        .real(run.Impuesto)
        .text(" RPT:Base ")
        .field(run.RPT.BASE)
        .write();
  EXCESO_RFT(run);
}

void TOPE_BASE(Run& run) {
  run.VlrExceso = 0;
  const double cap = run.VSY.TOPE_BASE;
  if (!(cap > 0)) return;
  if (run.RetNoVerExc.is("S")) return;
  const double base = run.RPT.BASE.value();
  if (!capApplies(base, cap)) return;  // a base equal to the cap is not cut

  run.VlrExceso = base - cap;
  if (run.tracing())
    TraceLine(run)
        .text("Ubica_RFT Base Mayor que Tope ")
        .field(run.RPT.BASE)
        .text(" Tope ")
        .real(cap)
        .text(" Excento ")
        .real(run.VlrExceso)
        .write();
  run.RPT.BASE = cap;
  if (run.tracing()) TraceLine(run).text(" Nueva Base ").field(run.RPT.BASE).write();
}

void TABLA_RFT(Run& run) {
  run.marginalRate = 0;
  run.uvtDiscount = 0;
  run.uvtAddition = 0;
  run.rate = 0;

  // The cycle ends the run before any employee when the year's UVT value is
  // missing; a value that is not positive here cannot convert the base.
  if (!usableDivisor(run, run.RetVlrUVT, "RetVlrUVT")) {
    run.BaseTabla = 0;
    run.w_TImp = 0;
    return;
  }
  run.BaseTabla =
      host::Decimal::divide(host::Decimal::fromReal(run.wBaseconvertir), host::Decimal::fromReal(run.RetVlrUVT), 2)
          .toReal();

  // Under a version after 2014 the class is the table of the year of
  // application, which the application chose with the law.
  const bool law = laterLaw(run);
  const host::FixedText<10>& clase = run.LEY.taxTableClass(run.PRF);
  run.w_TImp = run.host.O_TABIMP(clase.full(), run.BaseTabla);
  if (run.tracing())
    TraceLine(run)
        .text(" Base de Tabla ")
        .real(run.BaseTabla)
        .text(" wBaseconvertir$  ")
        .real(run.wBaseconvertir)
        .text(" w_TImp#  ")
        .whole(run.w_TImp)
        .text(law ? " Clase_TImp " : " PRF:Clase_TImp ")
        .raw(clase)
        .text(" VlrUVT ")
        .real(run.RetVlrUVT)
        .insertDirect();

  // Without a row Impuesto$ is not recomputed: it keeps the value of the
  // last employee for whom a row was found (the line "Ubica_RFT % Retencion"
  // shows it).
  if (run.w_TImp < 1) return;

  run.marginalRate = run.TIM.VAR1 / 100;
  run.uvtDiscount = run.TIM.VAR2;
  run.uvtAddition = run.TIM.VAR3;
  if (run.BaseTabla > 0) {
    run.Impuesto = (run.BaseTabla - run.uvtDiscount) * run.marginalRate + run.uvtAddition;
    run.rate = run.Impuesto / run.BaseTabla * 100;
  } else {
    // A base of 0 or less owes no tax, and a percentage of it cannot be
    // taken: the rate stays 0, whatever row the table gave.
    run.Impuesto = 0;
  }
  if (run.tracing())
    TraceLine(run)
        .text(" Base de Tabla ")
        .real(run.BaseTabla)
        .text(" Tasa Marginal  ")
        .real(run.marginalRate)
        .text(" Descuento UVT  ")
        .real(run.uvtDiscount)
        .text(" Adicion UVT ")
        .real(run.uvtAddition)
        .text(" Impuesto$ ")
        .real(run.Impuesto)
        .text(" Tarifa ")
        .real(run.rate)
        .text(" VlrUVT ")
        .real(run.RetVlrUVT)
        .insertDirect();
}

void EXCESO_RFT(Run& run) {
  if (!(run.VlrExceso > 0)) return;
  if (run.RetNoVerExc.is("S")) return;
  if (run.tracing()) TraceLine(run).text(" VlrExceso$  ").real(run.VlrExceso).write();

  // Everything here is in UVT. VlrExceso$ is an amount (the base before the
  // cut less the cap), so it is converted before it is charged or added;
  // RPT:BASE already holds the capped base in UVT and Impuesto$ the tax in
  // UVT of that capped base. The withholding is the capped base's tax plus
  // the excess charged at the maximum percentage, and the percentage is that
  // withholding over the whole base. Charging the excess in pesos, adding
  // the table's UVT discount to it and dividing by a base of UVT plus pesos
  // would mix the two units, ignore the capped base's tax and give about the
  // maximum percentage whatever the capped base owed.
  // Example: cap 10,000,000, base 15,000,000, UVT 27,485, row 33 % / 360 /
  // 69, maximum 33 %: capped base 363.83 UVT with a tax of 70.2639 UVT, excess
  // 181.9174 UVT charged 60.0327 UVT; (60.0327 + 70.2639) / 545.75 = 23.87 %.
  const double maximum = run.VSY.PORC_MAXIMO;
  run.VlrRFT = (run.VlrExceso / run.RetVlrUVT) * maximum / 100;
  if (run.tracing())
    TraceLine(run)
        .text(" VlrRFT POR EXCESO ")
        .real(run.VlrRFT)
        .text(" exceso ")
        .real(run.VlrExceso)
        .text(" Porcentaje maximo ")
        .real(maximum)
        .write();

  // The tax of the capped base is this employee's only when the table had
  // a row for it; Impuesto$ may otherwise hold an earlier employee's tax.
  const double cappedTax = run.w_TImp >= 1 ? run.Impuesto : 0;
  run.VlrRFT = run.VlrRFT + cappedTax;
  if (run.tracing())
    TraceLine(run).text(" VlrRFT$ + LIMITE  ").real(run.VlrRFT).text(" limite Tabla ").real(cappedTax).write();

  run.RPT.BASE = run.RPT.BASE.value() + run.VlrExceso / run.RetVlrUVT;
  if (run.tracing()) TraceLine(run).text(" BASE ").field(run.RPT.BASE).text(" + Exceso ").real(run.VlrExceso).write();

  // The whole base is above the cap and so above 0; the guard only keeps a
  // base that rounds to 0 from giving a percentage that is not a number.
  const double base = run.RPT.BASE.value();
  run.RPT.RFTE_ACT = base > 0 ? run.VlrRFT / base * 100 : 0;
  if (run.tracing())
    TraceLine(run)
        .text(" %  ")
        .field(run.RPT.RFTE_ACT)
        .text(" VlrRft ")
        .real(run.VlrRFT)
        .text(" / Base ")
        .field(run.RPT.BASE)
        .write();
}

}  // namespace srfsm
