#include "cycle/outcome.h"

namespace srfsm {

void tellOutcome(Run& run, host::Outcome outcome, bool updated) {
  host::EmployeeOutcome o;
  o.outcome = outcome;
  o.updated = updated;
  o.err = run.ERR;
  // Before the days of service are counted (and the procedure codes taken
  // for the report) the state still holds the previous employee's values.
  const bool counted = outcome != host::Outcome::HiredAfterPeriod && outcome != host::Outcome::KeptInProcedure1 &&
                       outcome != host::Outcome::NoUvtValue;
  o.daysWorked = counted ? run.LOC.DIASLAB : 0;
  o.procedureBefore = counted ? run.LOC.PROCEDIMTO.full() : run.EMP.Procedimto.full();
  o.procedureAfter = counted ? run.LOC.PROCEDIMTO2.full() : run.EMP.Procedimto.full();
  if (outcome == host::Outcome::Posted) {
    o.percentage = run.RPT.RFTE_ACT.value();
    host::ReportFigures& f = o.figures;
    f.income = run.RPT.BASEDEV.value();
    f.salary = run.RPT.SALARIO.value();
    f.mandatoryWindow = run.RPT.BASEDED.value();
    f.mandatory = run.RPT.DED_OBL.value();
    f.exempt = run.RPT.SLR_EXN.value();
    f.deductible = run.RPT.DEDUCIBLE.value();
    f.healthWindow = run.RPT.BASESAL.value();
    f.healthDeductible = run.RPT.DED_SAL.value();
    f.baseUvt = run.RPT.BASE.value();
    f.divisor = run.RPT.DENOM_1.value();
    f.healthDivisor = run.RPT.DENOM_3.value();
  }
  run.host.employeeOutcome(o);
}

}  // namespace srfsm
