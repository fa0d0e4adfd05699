/*
 * Adds up the three benefits, works out how much of them the law allows together, and takes the
 * excess back out of them in a fixed order. overallCap finds the excess and takeFrom moves it:
 * what one figure cannot absorb passes on to the next.
 */
#include "base/overall_cap.h"

#include <algorithm>

#include "output/trace_log.h"
#include "rules/law_caps.h"

namespace srfsm {
namespace {

// Takes what it can of `rest` from `value`, never below 0.
void takeFrom(double& value, double& rest) {
  // With a value of 300 and a rest of 500 it takes 300, leaving 0 and 200. A value of 0 or less
  // gives nothing.
  const double taken = value > 0 ? std::min(rest, value) : 0;
  value -= taken;
  rest -= taken;
}

}  // namespace

void overallCap(Run& run) {
  const host::LeyTope& cap = run.LEY.TOPE_GLOBAL;
  if (!cap.present) return;

  const double net = netLabourIncome(run);
  const double deductible = run.RPT.DEDUCIBLE.value();
  const double benefits = run.SalExcento + run.voluntary + deductible;
  if (run.tracing())
    TraceLine(run)
        .text(" Inicia Tope Global Ingreso Neto ")
        .real(net)
        .text(" Renta Exenta ")
        .real(run.SalExcento)
        .text(" Voluntarios ")
        .real(run.voluntary)
        .text(" Deducible ")
        .field(run.RPT.DEDUCIBLE)
        .text(" Beneficios ")
        .real(benefits)
        .write();

  // Unlike the policy's caps, a cap of 0 here is a cap.
  const double ofNet = net > 0 ? net * cap.PORCENTAJE / 100 : 0;
  const double inUvt = windowShare(run, cap);
  // Without a percentage ofNet is 0 and must stay out of the minimum, or it would disallow every
  // benefit.
  const double top = cap.PORCENTAJE > 0 ? std::min(ofNet, inUvt) : inUvt;
  const double allowed = std::min(benefits, top);
  double excess = benefits - allowed;
  if (run.tracing())
    TraceLine(run)
        .text(" Tope Global ")
        .real(top)
        .text(" Porcentaje ")
        .real(cap.PORCENTAJE)
        .text(" Tope Porcentaje ")
        .real(ofNet)
        .text(" UVT ")
        .real(cap.UVT)
        .text(" Tope UVT ")
        .real(inUvt)
        .text(" Topes ")
        .text(capModeName(run))
        .write();

  // takeFrom uses up excess by reference, so the trace needs this copy.
  const double shownExcess = excess;
  takeFrom(run.SalExcento, excess);
  takeFrom(run.voluntary, excess);
  if (excess > 0) run.RPT.DEDUCIBLE = deductible - excess;
  if (run.tracing())
    TraceLine(run)
        .text(" Fin Tope Global Exceso ")
        .real(shownExcess)
        .text(" SalExcento$ ")
        .real(run.SalExcento)
        .text(" Voluntarios ")
        .real(run.voluntary)
        .text(" Deducible ")
        .field(run.RPT.DEDUCIBLE)
        .write();
}

}  // namespace srfsm
