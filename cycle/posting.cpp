// Posting of one employee's result.
//
// An employee with ERR# set (no income, a divisor that cannot be used) gets
// the line " ERR# Despues de politica " and nothing else: no report line, no export line, no count and no
// update, so no undefined figure reaches any of them.
#include "cycle/posting.h"

#include <string>

#include "cycle/outcome.h"
#include "host/host_facts.h"
#include "output/export_file.h"
#include "output/report.h"
#include "output/trace_log.h"

namespace srfsm {
namespace {

// "S" or "V", any case: the employee record is not updated.
bool notToUpdate(const Run& run) { return run.PrfSinActEMP.is("S") || run.PrfSinActEMP.is("V"); }

// Rule for procedure "1", after the calculation.
void procedure1Rule(Run& run) {
  if (run.PrfPm1Ps4.is("N")) {
    if (run.RPT.RFTE_ACT.value() > 0 && notToUpdate(run)) run.RPT.RFTE_ACT = 0;
  } else if (run.PrfPm1Ps4.is("A")) {
    if (run.tracing()) TraceLine(run).text(" PrfSinActEMP ").raw(run.PrfSinActEMP).write();
    if (run.RPT.RFTE_ACT.value() > 0) {
      if (run.PrfSinActEMP.is("S")) run.RPT.RFTE_ACT = 0;
      // Only a capital "S" as read from RetSinActEMP keeps a positive
      // percentage off the record; a "V" was already replaced in the cycle.
      if (run.PrfSinActEMPOrg.isExactly("S")) run.PrfSinActEMP = "S";
    }
  }
}

}  // namespace

void postResult(Run& run) {
  if (run.tracing())
    TraceLine(run)
        .text("Despues de politica ERR# ")
        .whole(run.ERR)
        .text(" Sin Actualizar EMP ")
        .trimmed(run.PrfSinActEMP)
        .text(" % Ret Actual ")
        .field(run.RPT.RFTE_ACT)
        .text(" Procedimiento anterior ")
        .raw(run.EMP.Procedimto)
        .text(" PrfPm1Ps4 ")
        .raw(run.PrfPm1Ps4)
        .write();

  if (run.ERR > 0) {
    TraceLine(run)
        .text(" ERR# Despues de politica ")
        .whole(run.ERR)
        .text(" PrfSinActEMP ")
        .trimmed(run.PrfSinActEMP)
        .text(" % Ret Actual ")
        .field(run.RPT.RFTE_ACT)
        .text(" Procedimiento anterior ")
        .raw(run.EMP.Procedimto)
        .write();
    tellOutcome(run, run.ERR == 1   ? host::Outcome::NoIncome
                     : run.ERR == 2 ? host::Outcome::InvalidDivisor
                                    : host::Outcome::OtherError);
    return;
  }

  if (run.EMP.Procedimto.isExactly("1")) procedure1Rule(run);

  // The report and export lines already show the procedure the employee
  // ends with.
  if (!notToUpdate(run)) run.LOC.PROCEDIMTO2 = "2";

  printDetailLine(run);
  if (host::isDestination(run.SYF.DESTINO.full(), host::Destination::Archivo)) addExportLine(run);
  ++run.employeeCount;

  if (run.tracing())
    TraceLine(run)
        .text(" PARA ACTUALIZAR EMP PrfSinActEMP ")
        .raw(run.PrfSinActEMP)
        .text(" PrfSinActEMPOrg ")
        .raw(run.PrfSinActEMPOrg)
        .text(" RPT:RFTE_ACT ")
        .field(run.RPT.RFTE_ACT)
        .text(" LOC:PROCEDIMTO2 ")
        .raw(run.LOC.PROCEDIMTO2)
        .write();

  if (notToUpdate(run)) {
    tellOutcome(run, host::Outcome::Posted, false);
    return;
  }

  // The percentage written is the one on the report (2 decimals). A failed
  // write is not reported here: the host counts it for the end of the run.
  run.EMP.PORC_RETENCION = run.RPT.RFTE_ACT.value();
  run.EMP.Procedimto = "2";
  (void)run.host.updateEmployee();
  tellOutcome(run, host::Outcome::Posted, true);

  if (run.tracing()) {
    const std::string text = run.EMP.EMPLEADO.str() + " % " + std::string(run.RPT.RFTE_ACT.text());
    if (run.host.messageBox(host::kSigueMostrando, text, host::Icon::Information, host::Buttons::OkNo) !=
        host::Button::Ok)
      run.traceSwitch = 0;
  }
}

}  // namespace srfsm
