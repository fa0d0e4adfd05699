// The calculation run: setup, then the cycle over the selected employees.
//
// Start of each employee's accumulation window: f_I$ is set to LOC:F_INI for
// every employee and only calculaDenominadores moves it (to a hire date after
// LOC:F_INI). The minimum-service test counts from the hire date directly and
// leaves f_I$ alone, so an employee hired before the period never has the
// window moved back to the hire date.
//
// The employee query is never cut: a query longer than the host's SQL text
// (host::kMaxSqlText characters) would select other employees than the user chose, so it
// is refused with the same stop message as a query the host refuses; so is
// a filter that would not stay one condition in its brackets
// (employee_filter.h).
#include "cycle/employee_cycle.h"

#include <cmath>
#include <string>

#include "cycle/employee_filter.h"
#include "cycle/outcome.h"
#include "cycle/pipeline.h"
#include "cycle/posting.h"
#include "host/day_number.h"
#include "host/host_facts.h"
#include "host/sql_text.h"
#include "output/trace_log.h"
#include "rules/divisors.h"
#include "rules/law_caps.h"
#include "run/law.h"
#include "run/parameters.h"
#include "run/stop_message.h"

namespace srfsm {
namespace {

using host::rtrim;

void traceStartLines(Run& run) {
  TraceLine(run)
      .text(" ------------------INICIA CALCULO SEMESTRAL DE LA RETENCION ANTERIOR EN LA FUENTE VERSION ")
      .text(lawCode(run))
      .text(" -----------------------------------")
      .write();
  TraceLine(run).text(" Version ").trimmed(run.SYF.CNFOPCION).write();
}

// Under a version of the law after 2014: the concept's mode, read once here
// for the law's line and the report header (each employee reads it again,
// as always), and the law's line, written also when only RetDebugEmp turns
// tracing on.
void traceLaw(Run& run) {
  readParameter(run, P::RteBaseMes);
  if (!run.tracing()) return;
  TraceLine(run)
      .text(" Ley ")
      .trimmed(run.LEY.LEY)
      .text(" ")
      .trimmed(run.LEY.NORMA)
      .text(" vigente desde ")
      .date(run.LEY.DESDE)
      .text(" Fecha de calculo ")
      .date(run.LOC.F_FIN)
      .text(" AÑO de aplicacion ")
      .raw(run.SYF.ANO)
      .text(" Clase_TImp ")
      .trimmed(run.LEY.CLASE_TIM)
      .text(" RteBaseMes ")
      .raw(run.RteBaseMes)
      .text(" Topes ")
      .text(capModeName(run))
      .write();
}

// " RetDebugEmp ... LOC:F_FIN ...": before the selection, and for every
// employee fetched.
void traceDebugEmployee(Run& run) {
  if (run.tracing())
    TraceLine(run)
        .text(" RetDebugEmp ")
        .trimmed(run.RetDebugEmp.full())
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .write();
}

// Both the platform's refusal and a failed run of the query end here: the
// query goes to the clipboard and the stop message shows it.
void employeeQueryFailed(Run& run, const std::string& query, std::string_view errorText, std::string_view driverText) {
  run.host.setClipboard(query);
  stopMessage(run, std::string(errorText) + " " + std::string(driverText) + " " + query);
}

// The employee query, with the user's filter as one more condition, in
// brackets, after the two fixed ones. A filter that cannot be one condition
// is shown whole in the brackets, as it is refused.
std::string employeeQuery(Run& run) {
  std::string sql = "SELECT * FROM EMP WHERE EMP.ESTADO = " + run.host.FNSQLFMT(" ") + " AND " + "EMP.IND_P_LIQ <> " +
                    run.host.FNSQLFMT("0");
  const std::string_view filter = rtrim(run.GLO.FILTRADO);
  if (filter.empty()) return sql;
  const EmployeeFilter f = readEmployeeFilter(filter);
  const bool whole = !f.refusal.empty();
  return std::string(rtrim(sql)) + " AND (" + std::string(whole ? filter : f.condition) + ")" +
         std::string(whole ? std::string_view() : f.tail);
}

// Selects the employees; false when no employee is to be fetched (the user
// went on from the stop message).
bool selectEmployees(Run& run) {
  const std::string query(rtrim(run.employeeSql));
  auto notSent = [&](const std::string& why) {
    employeeQueryFailed(run, query, why, "no fue enviada a la base de datos");
    return false;
  };
  if (const size_t length = host::sqlTextLength(query); length > host::kMaxSqlText)
    return notSent("La consulta de empleados tiene " + std::to_string(length) + " caracteres y el maximo es " +
                   std::to_string(host::kMaxSqlText) + ";");
  if (const std::string_view filter = rtrim(run.GLO.FILTRADO); !filter.empty())
    if (const std::string refusal = readEmployeeFilter(filter).refusal; !refusal.empty()) return notSent(refusal);
  const host::Status status = run.host.selectEmployees(query);
  if (!status.ok()) {
    employeeQueryFailed(run, query, status.text, status.driverText);
    return false;
  }
  return true;
}

void setTraceSwitchForEmployee(Run& run) {
  if (!run.RetDebugEmp.blank()) {
    run.traceSwitch = 0;
    if (host::equalsExact(run.RetDebugEmp.full(), run.EMP.EMPLEADO.full())) run.traceSwitch = 1;
  }
}

// The person as the traces show it: surnames and names without trailing
// blanks, one blank between.
TraceLine& person(TraceLine& line, const Run& run) {
  return line.trimmed(run.EMP.APELLIDOS).text(" ").trimmed(run.EMP.NOMBRES);
}

// Days from the hire date to the end of the period, in months of 30 days,
// both days included; a 31st counts as 31.
int32_t daysOfService(const Run& run) {
  return static_cast<int32_t>(host::count360(run.EMP.F_ANTIGUEDAD, run.LOC.F_FIN));
}

// The cycle for the employee just fetched. Returns false when the run
// is to end (no UVT value for the year).
bool calculateEmployee(Run& run) {
  run.LOC.F_INI = run.GLO.F_I;
  run.LOC.F_FIN = run.GLO.F_F;
  traceDebugEmployee(run);

  // Hired on or after the end of the period: left out without a trace.
  if (run.EMP.F_ANTIGUEDAD >= run.LOC.F_FIN) {
    tellOutcome(run, host::Outcome::HiredAfterPeriod);
    return true;
  }

  setTraceSwitchForEmployee(run);
  run.VlrRFT = 0;
  run.VlrExceso = 0;
  run.RPT.BASE = 0;
  if (run.tracing()) {
    TraceLine line(run);
    line.text("****************Para la Politica SRFSM  Inicia Debug para ");
    person(line, run)
        .text(" EMP:F_ANTIGUEDAD ")
        .date(run.EMP.F_ANTIGUEDAD)
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .write();
  }

  readGroup(run, 'C');
  if (run.tracing())
    TraceLine(run)
        .text(" Empleado ")
        .trimmed(run.EMP.EMPLEADO)
        .text(" RetSemPm1Ps4 ")
        .raw(run.PrfPm1Ps4)
        .text(" EMP:Procedimto ")
        .raw(run.EMP.Procedimto)
        .text(" RetSinActEMP ")
        .raw(run.PrfSinActEMP)
        .text(" PrfSinActEMPOrg ")
        .raw(run.PrfSinActEMPOrg)
        .text(" RettopProc1 ")
        .whole(run.RettopProc1)
        .write();

  // Rule for procedure "1" (exactly "1"), first step.
  const bool procedure1 = run.EMP.Procedimto.isExactly("1");
  if (procedure1) {
    if (run.PrfPm1Ps4.is("S")) {
      TraceLine(run)
          .text(" Empleado ")
          .trimmed(run.EMP.EMPLEADO)
          .text(" RetSemPm1Ps4 ")
          .raw(run.PrfPm1Ps4)
          .text(" EMP:Procedimto ")
          .raw(run.EMP.Procedimto)
          .text(" RetSinActEMP ")
          .raw(run.PrfSinActEMP)
          .write();
      tellOutcome(run, host::Outcome::KeptInProcedure1);
      return true;
    }
    // Calculated and printed, never updated.
    if (run.PrfPm1Ps4.is("N")) run.PrfSinActEMP = "S";
  }

  run.LOC.MOVDEN = 0;
  run.LOC.MOVDENSAL = 0;
  readGroup(run, 'D');

  // The year does not change during the run: without its UVT value no
  // employee can be calculated, so the run ends here.
  run.RetVlrUVT = run.host.LEERESSO_P("UVT", run.SYF.ANO.full(), 1, 0);
  if (!(run.RetVlrUVT > 0) || !std::isfinite(run.RetVlrUVT)) {
    TraceLine(run).text("Tabla ESSO ValorUVT No encontrado , para el AÑO SYF:ANO ").raw(run.SYF.ANO).insertDirect();
    tellOutcome(run, host::Outcome::NoUvtValue);
    return false;
  }

  run.f_I = run.LOC.F_INI;
  run.LOC.PROCEDIMTO = run.EMP.Procedimto;
  run.LOC.PROCEDIMTO2 = run.EMP.Procedimto;
  if (run.tracing()) {
    TraceLine line(run);
    line.text("**************Para la Politica SRFSM  Inicia Debug para ");
    person(line, run)
        .text(" RteBaseMes ")
        .raw(run.RteBaseMes)
        .text(" RetVlrUVT ")
        .real(run.RetVlrUVT)
        .text(" RteTopDias ")
        .whole(run.RteTopDias)
        .text(" Prf:TipCld ")
        .raw(run.Prf_TipCld)
        .write();
    TraceLine(run)
        .text(" EMP:F_ANTIGUEDAD ")
        .date(run.EMP.F_ANTIGUEDAD)
        .text(" LOC:F_INI ")
        .date(run.LOC.F_INI)
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .write();
  }

  run.LOC.DIASLAB = daysOfService(run);
  if (run.tracing())
    TraceLine(run)
        .text(" Dias Laborados ")
        .whole(run.LOC.DIASLAB)
        .text(" EMP:F_ANTIGUEDAD ")
        .date(run.EMP.F_ANTIGUEDAD)
        .text(" LOC:F_FIN ")
        .date(run.LOC.F_FIN)
        .text(" EMP:Procedimto ")
        .raw(run.EMP.Procedimto)
        .text(" RettopProc1 ")
        .whole(run.RettopProc1)
        .write();

  // Rule for procedure "1", second step: "A" leaves the record unchanged
  // below RettopProc1 days of service.
  if (procedure1 && run.PrfPm1Ps4.is("A")) run.PrfSinActEMP = run.LOC.DIASLAB < run.RettopProc1 ? "S" : "N";
  if (run.tracing()) TraceLine(run).text(" PrfSinActEMP ").raw(run.PrfSinActEMP).write();

  // Minimum service: a count equal to RteTopDias takes part.
  if (run.RteTopDias > 0) {
    const int32_t days = daysOfService(run);
    if (run.tracing())
      TraceLine(run)
          .text(" Dias Laborados ")
          .real(days)
          .text(" Tope en dias ")
          .whole(run.RteTopDias)
          .text(" EMP:F_ANTIGUEDAD ")
          .date(run.EMP.F_ANTIGUEDAD)
          .text(" LOC:F_FIN ")
          .date(run.LOC.F_FIN)
          .write();
    if (run.RteTopDias > days) {
      tellOutcome(run, host::Outcome::TooFewDays);
      return true;
    }
  }

  calculaDenominadores(run);

  const std::string names = run.EMP.APELLIDOS.str() + " " + run.EMP.NOMBRES.str();
  run.LOC.APENMB = host::ltrim(names);
  run.host.progressUserText(run.LOC.APENMB.trimmed());

  run.RPT.DEDUCIBLE = 0;
  run.RPT.BASEDEV = 0;
  run.RPT.BASEDED = 0;
  run.RPT.BASESAL = 0;
  run.RPT.DED_SAL = 0;
  run.ERR = 0;

  POLT_01(run);
  postResult(run);
  return true;
}

}  // namespace

void calculationRun(Run& run) {
  copyConceptToTabC(run);
  readParameter(run, P::RetDebug);
  readParameter(run, P::RetDebugEmp);
  if (run.tracing()) traceStartLines(run);
  if (!run.RetDebugEmp.blank()) run.traceSwitch = 1;

  // Dates that are set but in the wrong order are not refused.
  if (run.GLO.F_I <= 0 || run.GLO.F_F <= 0) {
    (void)run.host.messageBox("ATENCION proceso no continuado", "Fechas para el recalculo MAL DEFINIDAS ",
                              host::Icon::Question, host::Buttons::Ok);
    return;
  }

  copyConceptToTabC(run);
  readGroup(run, 'B');

  run.LOC.F_INI = run.GLO.F_I;
  run.LOC.F_FIN = run.GLO.F_F;
  if (run.tracing())
    TraceLine(run).text(" LOC:F_INI ").date(run.LOC.F_INI).text(" LOC:F_FIN ").date(run.LOC.F_FIN).write();
  if (laterLaw(run)) traceLaw(run);

  // The policy record stays in the policy file's buffer for the whole run;
  // an empty result, or a failed query the user goes on from, loads nothing.
  run.policySql = "SELECT * FROM PRF";
  const host::Status policy = run.host.selectPolicy(run.policySql);
  if (!policy.ok())
    stopMessage(run, policy.text + " " + policy.driverText);
  else
    (void)run.host.nextPolicy();

  run.employeeCount = 0;

  run.employeeSql = employeeQuery(run);
  if (run.tracing()) TraceLine(run).text(" FILTRADO ").trimmed(run.employeeSql).write();

  run.LOC.F_FIN = run.GLO.F_F;
  traceDebugEmployee(run);

  // After a failed selection no row is fetched: the run ends as when the
  // selection is empty.
  if (selectEmployees(run)) {
    while (run.host.nextEmployee()) {
      if (!calculateEmployee(run)) return;
      endTraceLines(run);
    }
  }
  if (run.employeeCount <= 0) TraceLine(run).text("Calculos no realizados - Revise ").write();
}

}  // namespace srfsm
