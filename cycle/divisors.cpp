/*
 * Accepts a divisor only when it is finite and above zero, and otherwise leaves error 2 in the run
 * for the caller's false result.
 */
#include "cycle/divisors.h"

#include <cmath>

#include "output/trace_log.h"

namespace srfsm {

void calculaDenominadores(Run&) {}
void PROPDENO(Run&) {}
void calculaAusencias(Run&) {}

bool usableDivisor(Run& run, double divisor, std::string_view name) {
  if (std::isfinite(divisor) && divisor > 0) return true;
  // While ERR stays 2, further bad divisors return false without another trace line;
  // calculateEmployee zeroes ERR before each employee's pipeline.
  if (run.ERR != 2) {
    run.ERR = 2;
    TraceLine(run).text(" ERR# 2 Divisor no valido ").text(name).text(" ").real(divisor).text(" Empleado ")
        .trimmed(run.EMP.EMPLEADO).write();
  }
  return false;
}

}  // namespace srfsm
