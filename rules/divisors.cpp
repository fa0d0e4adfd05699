// Divisors in months.
//
// The divisors are not clamped: a PrfDenomina_1 of 0, or absences of a month
// or more per month of divisor, leave a divisor of 0 or less here, and it is
// shown as it is on the report. The stages that divide by a divisor ask
// usableDivisor() first, so such an employee ends with ERR# 2 instead of an
// undefined figure. The divisions made here are all by constants.
#include "rules/divisors.h"

#include <cmath>

#include "host/day_number.h"
#include "output/trace_log.h"

namespace srfsm {
namespace {

using host::count360;
using host::truncateDay;

// Segment 1: from the start of the window to the cut day. The share of
// divisor 1 that belongs to it is computed; Denom12 is the rest.
void segment1(Run& run) {
  run.DIAS = static_cast<double>(count360(truncateDay(run.f_I), run.PrfFechaCorte));
  run.Meses = run.DIAS / 30;
  run.Denombase11 = run.Meses;
  run.Denom11 = run.Meses * run.Denom_1 / 12;
  if (!(run.Denom11 > 0)) run.Denom11 = 0;
  run.Denom12 = run.Denom_1 - run.Denom11;
  if (run.tracing())
    TraceLine(run)
        .text(" Meses$ ")
        .real(run.Meses)
        .text(" DIAS$ ")
        .real(run.DIAS)
        .text(" PrfFechaCorte ")
        .date(run.PrfFechaCorte)
        .text(" f_I$ ")
        .date(run.f_I)
        .text(" Denom_1$ ")
        .real(run.Denom_1)
        .text(" Denom11$ ")
        .real(run.Denom11)
        .text(" Denom12$ ")
        .real(run.Denom12)
        .write();
  if (run.RetSinDivDen.is("S")) {
    run.Denom11 = run.Denom_1;
    run.Denom12 = run.Denom_1;
    if (run.tracing())
      TraceLine(run)
          .text(" RetSinDivDen ")
          .raw(run.RetSinDivDen)
          .text(" Denom11$ ")
          .real(run.Denom11)
          .text(" Denom12$ ")
          .real(run.Denom12)
          .write();
  }
}

// Segment 2: from the day after the cut day to the end of the period. Its
// share Denom21 is taken from divisor 1 and Denom22 is the rest of divisor 2:
// that is how the deduction stages have always split divisor 2, and they only
// look at whether each share is above 0.
void segment2(Run& run) {
  const int64_t firstDay = static_cast<int64_t>(run.PrfFechaCorte) + 1;
  run.DIAS = static_cast<double>(count360(firstDay, run.LOC.F_FIN));
  run.Meses = run.DIAS / 30;
  run.Denombase21 = run.Meses;
  run.Denom21 = run.Meses * run.Denom_1 / 12;
  if (!(run.Denom21 > 0)) run.Denom21 = 0;
  run.Denom22 = run.DENOM_2 - run.Denom21;
  // f_I$ (the start of the window, not of the segment) is what this line
  // has always shown.
  if (run.tracing())
    TraceLine(run)
        .text(" Meses$ ")
        .real(run.Meses)
        .text(" DIAS$ ")
        .real(run.DIAS)
        .text(" PrfFechaCorte ")
        .date(run.PrfFechaCorte)
        .text(" f_I$ ")
        .date(run.f_I)
        .text(" Denom_1$ ")
        .real(run.Denom_1)
        .text(" Denom21$ ")
        .real(run.Denom21)
        .text(" Denom_2$ ")
        .real(run.DENOM_2)
        .text(" Denom22$ ")
        .real(run.Denom22)
        .write();
  if (run.RetSinDivDen.is("S")) {
    run.Denom21 = run.DENOM_2;
    run.Denom22 = run.DENOM_2;
    if (run.tracing())
      TraceLine(run)
          .text(" RetSinDivDen ")
          .raw(run.RetSinDivDen)
          .text(" Denom21$ ")
          .real(run.Denom21)
          .text(" Denom22$ ")
          .real(run.Denom22)
          .write();
  }
  if (run.tracing())
    TraceLine(run)
        .text(" RetSinDivDen ")
        .raw(run.RetSinDivDen)
        .text(" Denom11$ ")
        .real(run.Denom11)
        .text(" Denom12$ ")
        .real(run.Denom12)
        .write();
}

// Whether the payroll-type record in memory holds the employee's payroll
// type. A blank record holds none: it is what a cleared record looks like,
// so an employee without a payroll type is always looked up (and reported).
bool payrollTypeInMemory(const Run& run) { return !run.TNM.TIPO_NOM.blank() && run.TNM.TIPO_NOM == run.EMP.TIPO_NOM; }

}  // namespace

void calculaDenominadores(Run& run) {
  if (run.tracing())
    TraceLine(run)
        .text(" Inicia calculaDenominadores PrfDenomina_1 ")
        .whole(run.PrfDenomina_1)
        .text(" PrfDenomina_2 ")
        .whole(run.PrfDenomina_2)
        .text(" PrfDenomina_3 ")
        .whole(run.PrfDenomina_3)
        .write();

  run.Denom_1 = run.PrfDenomina_1;
  run.RPT.DENOM_1 = run.PrfDenomina_1;
  run.DENOM_2 = run.PrfDenomina_2 > 0 ? run.PrfDenomina_2 : run.PrfDenomina_1;

  if (run.tracing())
    TraceLine(run)
        .text("   calculaDenominadores antes de EMP:F_ANTIGUEDAD ")
        .date(run.EMP.F_ANTIGUEDAD)
        .text(" LOC:F_INI ")
        .date(run.LOC.F_INI)
        .text(" Prf:TipCld ")
        .raw(run.Prf_TipCld)
        .text(" DENOM_1$ ")
        .real(run.Denom_1)
        .text(" Denom_2$ ")
        .real(run.DENOM_2)
        .text(" PrfDen1Prop ")
        .raw(run.PrfDen1Prop)
        .write();

  // Hired after the start of the period: both divisors are prorated from the
  // hire date, which also becomes the start of the window.
  if (run.EMP.F_ANTIGUEDAD > run.LOC.F_INI) {
    run.LOC.MOVDEN = 1;
    run.f_I = run.EMP.F_ANTIGUEDAD;

    run.DENOMG = run.Denom_1;
    run.f_F = run.LOC.F_FIN;
    PROPDENO(run);
    run.Denom_1 = run.DENOMG;
    run.RPT.DENOM_1 = run.Denom_1;

    run.DENOMG = run.DENOM_2;
    run.f_F = run.LOC.F_FIN;
    PROPDENO(run);
    run.DENOM_2 = run.DENOMG;
  }
  if (!(run.DENOM_2 > 0)) run.DENOM_2 = run.Denom_1;

  // The report shows divisor 1 as prorated, before the absences.
  calculaAusencias(run);

  if (run.tracing())
    TraceLine(run)
        .text(" fin calculaDenominadores DENOM_1$ ")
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
        .write();

  // Without a cut day the segment values keep the previous employee's
  // figures; their users read them only when there is a cut day.
  if (run.PrfFechaCorte > 0) {
    segment1(run);
    segment2(run);
  }

  if (run.tracing())
    TraceLine(run)
        .text(" DENOM_1$ ")
        .real(run.Denom_1)
        .text(" DENOM_2$ ")
        .real(run.DENOM_2)
        .text(" Denom11$ ")
        .real(run.Denom11)
        .text(" Denom12$ ")
        .real(run.Denom12)
        .text(" Denom21$ ")
        .real(run.Denom21)
        .text(" Denom22$ ")
        .real(run.Denom22)
        .text(" RetSinDivDen ")
        .raw(run.RetSinDivDen)
        .text(" Denombase11$ ")
        .real(run.Denombase11)
        .text(" Denombase21$ ")
        .real(run.Denombase21)
        .write();
}

// The two calendars pair the "P" setting with opposite formulas: in calendar
// days "P" gives months of 30 days and anything else the share of a 365-day
// year; in months of 30 days "P" gives the share of a 360-day year and
// anything else months of 30 days. Only a capital "P" is "P".
void PROPDENO(Run& run) {
  const bool proportional = run.PrfDen1Prop.isExactly("P");
  if (run.Prf_TipCld.is("J")) {
    run.DIAS = run.f_F - run.f_I + 1;
    run.DENOMG = proportional ? run.DIAS / 30 : run.DIAS * run.DENOMG / 365;
  } else {
    // A 31st at the end counts as the 30th; the start day is not capped.
    run.DIAS = static_cast<double>(count360(truncateDay(run.f_I), truncateDay(run.f_F), /*capEndAt30=*/true));
    run.DENOMG = proportional ? run.DIAS * run.DENOMG / 360 : run.DIAS / 30;
  }
  if (run.tracing())
    TraceLine(run)
        .text(" en PROPDENO_ FECHA FINAL ")
        .date(run.f_F)
        .text(" FECHA INICIAL ")
        .date(run.f_I)
        .text(" DIAS$ ")
        .real(run.DIAS)
        .text(" DENOMG$ ")
        .real(run.DENOMG)
        .text(" PrfDen1Prop ")
        .raw(run.PrfDen1Prop)
        .write();
}

void calculaAusencias(Run& run) {
  run.DiaAus = 0;
  if (!run.RetSemPm1Ps3.is("A")) return;

  if (!payrollTypeInMemory(run)) {
    run.TNM = host::TnmRecord{};
    run.TNM.TIPO_NOM = run.EMP.TIPO_NOM;
    if (!run.host.getPayrollType().ok()) {
      TraceLine(run).text("Empleado sin Nomina Definida ").trimmed(run.EMP.EMPLEADO).write();
      // The record is cleared so that the next employee of the same payroll
      // type is looked up again (and reported again) rather than taken for
      // found.
      run.TNM = host::TnmRecord{};
      return;
    }
  }

  if (run.RetTipAu.blank()) run.RetTipAu = "M";
  run.DiaAus = truncateDay(run.host.O_REVAPE(run.RteAgrup_Cpt_Au.full(), truncateDay(run.f_I), run.LOC.F_FIN,
                                             run.RetTipAu.full(), run.traceSwitch));
  if (run.DiaAus > 0) {
    run.Denom_1 = (run.Denom_1 * 30 - run.DiaAus) / 30;
    run.DENOM_2 = (run.DENOM_2 * 30 - run.DiaAus) / 30;
    run.Denom_3 = (run.Denom_3 * 30 - run.DiaAus) / 30;
  }
}

bool usableDivisor(Run& run, double divisor, std::string_view name) {
  if (std::isfinite(divisor) && divisor > 0) return true;
  if (run.ERR != 2) {
    run.ERR = 2;
    TraceLine(run)
        .text(" ERR# 2 Divisor no valido ")
        .text(name)
        .text(" ")
        .real(divisor)
        .text(" Empleado ")
        .trimmed(run.EMP.EMPLEADO)
        .write();
  }
  return false;
}

}  // namespace srfsm
