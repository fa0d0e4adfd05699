// The health deductible, divisor 3 and the employee variable. The health
// window lives in Prf_Fechaini and Prf_Fechafin: DED_SAL replaces the
// parameters' values by the window it settles, and REV_DENOM reads it there.
//
// Trace texts are quoted as the routines have always written them (see
// output/trace_log.h). The lines " ADD EMPV ", " PUT EMPV ",
// " FIN ACTUALIZA_VARI EMPLEADO " and the error lines " en add ERROR " and
// " en Put ERROR " go straight into the trace log, without the stop message
// of a failed write.
#include "tax/health_deductible.h"

#include <cstdint>

#include "host/day_number.h"
#include "host/number_text.h"
#include "output/trace_log.h"
#include "rules/accumulation.h"
#include "rules/divisors.h"
#include "run/law.h"
#include "run/parameters.h"

namespace srfsm {
namespace {

constexpr int32_t kMonthsOfAYear = 12;

}  // namespace

void DED_SAL(Run& run) {
  readParameter(run, P::PrfAgrup_Cpt_Sl);
  readParameter(run, P::Prf_VaribSldObl);
  readParameter(run, P::Prf_Fechaini);
  readParameter(run, P::Prf_Fechafin);
  readParameter(run, P::Prf_NoVerAnt);
  readParameter(run, P::Prf_SldVlrCero);
  readParameter(run, P::Prf_VerPerAct);
  if (run.tracing())
    TraceLine(run)
        .text(" Para el Empleado ")
        .trimmed(run.EMP.EMPLEADO)
        .text(" EN DED_SAL Prf:Fechaini ")
        .date(run.Prf_Fechaini)
        .text(" Prf:Fechafin ")
        .date(run.Prf_Fechafin)
        .text(" F_I$ ")
        .date(run.f_I)
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .text(" Prf:VaribSldObl ")
        .trimmed(run.Prf_VaribSldObl)
        .text(" Prf:NoVerAnt ")
        .raw(run.Prf_NoVerAnt)
        .text(" Prf:VerPerAct ")
        .raw(run.Prf_VerPerAct)
        .write();

  // Under the law's health rule the window that the policy does not set is
  // the calendar year before the calculation date.
  if (previousYearHealth(run)) {
    const int64_t year = host::YEAR(run.LOC.F_FIN) - 1;
    if (run.Prf_Fechaini <= 0) run.Prf_Fechaini = static_cast<int32_t>(host::dayNumber(year, 1, 1));
    if (run.Prf_Fechafin <= 0) run.Prf_Fechafin = static_cast<int32_t>(host::dayNumber(year, 12, 31));
    if (run.tracing())
      TraceLine(run)
          .text(" Salud Ley AÑO anterior ")
          .whole(year)
          .text(" Prf:Fechaini ")
          .date(run.Prf_Fechaini)
          .text(" Prf:Fechafin ")
          .date(run.Prf_Fechafin)
          .write();
  }
  if (run.Prf_Fechaini <= 0) run.Prf_Fechaini = host::truncateDay(run.f_I);
  if (run.Prf_Fechafin <= 0) run.Prf_Fechafin = run.LOC.F_FIN;

  // Only a capital "S" counts for Prf:NoVerAnt and Prf:VerPerAct.
  const int32_t hired = run.EMP.F_ANTIGUEDAD;
  if (run.Prf_NoVerAnt.isExactly("S")) {
    if (hired > run.Prf_Fechaini && hired < run.Prf_Fechafin) {
      run.Prf_Fechaini = hired;
      run.LOC.MOVDENSAL = 1;
    }
  } else {
    if (hired > run.Prf_Fechaini) {
      run.Prf_Fechaini = hired;
      run.LOC.MOVDENSAL = 1;
    }
    // Prf:FechafinN is held where Prf:Fechafin was: a missing one ends the
    // window at day 0, so that the window is empty.
    if (run.Prf_VerPerAct.isExactly("S") && hired > run.Prf_Fechafin) readParameter(run, P::Prf_FechafinN);
  }

  if (run.tracing())
    TraceLine(run)
        .text(" NUEVA POR INGRESO Prf:Fechaini ")
        .date(run.Prf_Fechaini)
        .text(" Prf:Fechafin ")
        .date(run.Prf_Fechafin)
        .text(" EMP:F_ANTIGUEDAD ")
        .date(hired)
        .text(" LOC:MOVDENSAL  ")
        .whole(run.LOC.MOVDENSAL)
        .text(" Prf:VerPerAct  ")
        .raw(run.Prf_VerPerAct)
        .write();
  run.wDedsld = 0;
  if (run.tracing())
    TraceLine(run)
        .text(" PrfAgrup_Cpt_SL ")
        .raw(run.PrfAgrup_Cpt_Sl)
        .text(" Prf:VaribSldObl ")
        .raw(run.Prf_VaribSldObl)
        .write();

  if (run.PrfAgrup_Cpt_Sl.blank()) return;

  run.wDedsld = accumulate(run, run.PrfAgrup_Cpt_Sl, run.Prf_Fechaini, run.Prf_Fechafin);
  run.RPT.BASESAL = run.wDedsld;
  if (run.tracing())
    TraceLine(run)
        .text(" DED_SAL Deduciones Salud wDedsld$ ")
        .real(run.wDedsld)
        .text(" de Agrupacion ")
        .raw(run.PrfAgrup_Cpt_Sl)
        .text(" entre el ")
        .date(run.Prf_Fechaini)
        .text(" y el ")
        .date(run.Prf_Fechafin)
        .write();

  if (!(run.wDedsld > 0)) {
    run.wDedsld = 0;
    if (!run.Prf_SldVlrCero.is("S")) return;
    if (run.tracing()) TraceLine(run).text(" DED_SAL Deduciones Salud wDedsld$ EN cERO SE continua el proceso").write();
  }

  if (run.tracing())
    TraceLine(run)
        .text("   Antes de REV_DENOM wDedsld$ ")
        .real(run.wDedsld)
        .text(" Denom_3$ ")
        .real(run.Denom_3)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();
  REV_DENOM(run);

  // Absences of 30 days or more per month of divisor leave divisor 3 at 0
  // or below: no monthly figure can be made, the employee gets ERR# 2 and
  // no employee variable is written for it.
  if (!usableDivisor(run, run.Denom_3, "Denom_3$")) return;
  run.wDedsld = run.wDedsld / run.Denom_3;
  run.RPT.DENOM_3 = run.Denom_3;
  if (run.tracing())
    TraceLine(run)
        .text(" Despues de REV_DENOM wDedsld$ ")
        .real(run.wDedsld)
        .text(" divisor ")
        .real(run.Denom_3)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .write();

  ACTUALIZA_VARI(run);
}

void REV_DENOM(Run& run) {
  const int32_t hired = run.EMP.F_ANTIGUEDAD;
  if (run.tracing())
    TraceLine(run)
        .text(" -------REVISA DENOMINADOR 3 EMP:F_ANTIGUEDAD ")
        .date(hired)
        .text(" Prf:Fechaini ")
        .date(run.Prf_Fechaini)
        .text(" Prf:TipCld ")
        .raw(run.Prf_TipCld)
        .text(" PrfDenomina_3 ")
        .whole(run.PrfDenomina_3)
        .text(" PrfDenomina_1 ")
        .whole(run.PrfDenomina_1)
        .text(" PrfDen1Prop ")
        .raw(run.PrfDen1Prop)
        .write();

  // Under the law's health rule the previous year's total is divided by its
  // 12 months unless the policy gives divisor 3.
  const bool previousYear = previousYearHealth(run);
  run.Denom_3 = run.PrfDenomina_3 > 0 ? run.PrfDenomina_3 : previousYear ? kMonthsOfAYear : run.PrfDenomina_1;

  if (run.tracing()) {
    TraceLine line(run);
    line.text(" calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD ")
        .date(hired)
        .text(" Prf:Fechaini ")
        .date(run.Prf_Fechaini);
    // The group of the divisors is written twice, as the line always was.
    for (int i = 0; i < 2; ++i)
      line.text(" Prf:TipCld ")
          .raw(run.Prf_TipCld)
          .text(" DENOM_1$ ")
          .real(run.Denom_1)
          .text(" Denom_3$ ")
          .real(run.Denom_3)
          .text(" PrfDen1Prop ")
          .raw(run.PrfDen1Prop);
    line.text(" DiaAus# ")
        .whole(run.DiaAus)
        .text(" LOC:MOVDEN ")
        .whole(run.LOC.MOVDEN)
        .text(" Prf:NoVerAnt ")
        .raw(run.Prf_NoVerAnt)
        .write();
  }
  run.moverden3 = 0;

  // With Prf:NoVerAnt "S" divisor 3 is never prorated, even when DED_SAL
  // moved the start of the health window to the hire date.
  if (!run.Prf_NoVerAnt.isExactly("S") && (hired > run.Prf_Fechaini || run.LOC.MOVDEN == 1 || run.LOC.MOVDENSAL == 1))
    run.moverden3 = 1;

  if (run.tracing())
    TraceLine(run)
        .text(" ---calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD ")
        .date(hired)
        .text(" Prf:Fechaini ")
        .date(run.Prf_Fechaini)
        .text(" moverden3# ")
        .whole(run.moverden3)
        .text(" Prf:NoVerAnt ")
        .raw(run.Prf_NoVerAnt)
        .write();

  if (run.moverden3 == 1) {
    run.DENOMG = run.Denom_3;
    run.f_I = hired;
    run.f_F = run.Prf_Fechafin;
    PROPDENO(run);
    run.Denom_3 = run.DENOMG;
  }

  if (!(run.Denom_3 > 0)) run.Denom_3 = run.Denom_1;
  // The absences are those of the run's window: they do not shorten the
  // previous year of the law's health rule.
  if (run.DiaAus > 0 && !previousYear) run.Denom_3 = (run.Denom_3 * 30 - run.DiaAus) / 30;

  if (run.tracing())
    TraceLine(run)
        .text("FINAL REVISA DENOMINADOR 3  DENOM_1$ ")
        .real(run.Denom_1)
        .text(" DENOM_2$ ")
        .real(run.DENOM_2)
        .text(" DENOM_3$ ")
        .real(run.Denom_3)
        .text(" RetDen1Prop ")
        .raw(run.PrfDen1Prop)
        .text(" DIAS$ ")
        .real(run.DIAS)
        .text(" RetSemDenB ")
        .whole(run.PrfDenomina_1)
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .write();
}

namespace {

// The error lines " en add ERROR " and " en Put ERROR ": written whatever the
// trace switch says.
void writeVariableError(Run& run, std::string_view what, const host::Status& status) {
  TraceLine(run).text(what).text(status.text).text(" ").text(status.file).text(" ").whole(status.code).insertDirect();
}

}  // namespace

void ACTUALIZA_VARI(Run& run) {
  if (run.tracing())
    TraceLine(run)
        .text(" INICIA ACTUALIZA_VARI Despues Deduciones Salud ")
        .real(run.wDedsld)
        .text(" Prf:VaribSldObl ")
        .raw(run.Prf_VaribSldObl)
        .text(" PrfSinActEMP ")
        .raw(run.PrfSinActEMP)
        .write();

  // The parameter's default "No" names no variable, like a blank name: an
  // unset Prf:VaribSldObl must not add a variable called "No" to every
  // employee.
  if (run.Prf_VaribSldObl.blank() || run.Prf_VaribSldObl.isExactly(parameter(P::Prf_VaribSldObl).deflt)) return;

  const auto setKey = [&run] {
    run.EMV = host::EmvRecord{};
    run.EMV.EMPLEADO = run.EMP.EMPLEADO;
    run.EMV.VARIABLE = run.Prf_VaribSldObl.trimmed();  // cut to the 20 characters of the name
  };
  setKey();
  const std::string value = host::realText(run.wDedsld);

  if (!run.host.getEmployeeVariable().ok()) {
    setKey();
    run.EMV.CENTRO_COSTO = run.EMP.CENTRO_COSTO;
    run.EMV.VALOR = value;
    if (run.PrfSinActEMP.is("S")) return;
    const host::Status added = run.host.addEmployeeVariable();
    if (!added.ok()) writeVariableError(run, " en add ERROR ", added);
    if (run.tracing())
      TraceLine(run)
          .text(" ADD EMPV ")
          .raw(run.EMP.EMPLEADO)
          .text(" VALOR SALUD ")
          .real(run.wDedsld)
          .text(" ERROR ")
          .text(added.text)
          .text(" ")
          .text(added.file)
          .text(" PrfSinActEMP ")
          .raw(run.PrfSinActEMP)
          .insertDirect();
  } else {
    run.EMV.VALOR = value;
    if (run.PrfSinActEMP.is("S")) return;
    const host::Status put = run.host.putEmployeeVariable();
    if (!put.ok()) writeVariableError(run, " en Put ERROR ", put);
    if (run.tracing())
      TraceLine(run)
          .text(" PUT EMPV ")
          .raw(run.EMP.EMPLEADO)
          .text(" VALOR SALUD ")
          .real(run.wDedsld)
          .text(" PrfSinActEMP ")
          .raw(run.PrfSinActEMP)
          .insertDirect();
  }

  if (run.tracing())
    TraceLine(run)
        .text(" FIN ACTUALIZA_VARI EMPLEADO ")
        .raw(run.EMP.EMPLEADO)
        .text(" VALOR SALUD ")
        .real(run.wDedsld)
        .text(" Prf:VaribSldObl ")
        .raw(run.Prf_VaribSldObl)
        .text(" PrfSinActEMP ")
        .raw(run.PrfSinActEMP)
        .insertDirect();
}

}  // namespace srfsm
