/*
 * Turns a cap held in UVT into pesos and into the monthly figure that stages compare with.
 * windowShare and monthlyCap give the same result outside mode S; in mode S windowShare sizes the
 * cap for the window and divides by Denom_1$. The trace helpers test the same period and mode, so
 * a line names the choice applied.
 */
#include "rules/law_caps.h"

#include <algorithm>

#include "host/day_number.h"
#include "run/parameters.h"

namespace srfsm {
namespace {

bool yearly(const host::LeyTope& cap) { return cap.PERIODO.isExactly("A"); }

}  // namespace

double capAmount(const Run& run, const host::LeyTope& cap) { return cap.UVT * run.RetVlrUVT; }

double windowShare(const Run& run, const host::LeyTope& cap) {
  const double amount = capAmount(run, cap);
  if (!modeS(run)) return yearly(cap) ? amount / 12 : amount;
  // A monthly cap of 100 pesos over 6 months is 600 here; a Denom_1$ of 6 brings it back to 100,
  // one of 12 to 50.
  const double windowCap = yearly(cap) ? amount : amount * monthsInWindow(run);
  return windowCap / run.Denom_1;
}

double monthlyCap(const Run& run, const host::LeyTope& cap) {
  const double amount = capAmount(run, cap);
  return yearly(cap) ? amount / 12 : amount;
}

double monthsInWindow(const Run& run) {
  const int32_t from = std::max(run.LOC.F_INI, run.EMP.F_ANTIGUEDAD);
  if (from > run.LOC.F_FIN) return 0;
  return static_cast<double>(host::count360(from, run.LOC.F_FIN, /*capEndAt30=*/true)) / 30;
}

double netLabourIncome(const Run& run) { return run.LOC.BASEVLR - run.wDedObl - run.wDed - run.wDedsld - run.wDedTIK; }

std::string_view capModeName(const Run& run) { return modeS(run) ? "SUMA DE LA VENTANA" : "CADA MES"; }

std::string_view periodName(const host::LeyTope& cap) { return yearly(cap) ? "AÑO" : "MES"; }

TraceLine& sharedCapPieces(TraceLine& line, const Run& run, const host::LeyTope& cap) {
  return line.text(" UVT ")
      .real(cap.UVT)
      .text(" Periodo ")
      .text(periodName(cap))
      .text(" Topes ")
      .text(capModeName(run));
}

}  // namespace srfsm
