// The caps of the law under a version after 2014: figures in UVT of the
// year in which the percentage is applied (RetVlrUVT), for a month or for a
// year, turned into the monthly figures the pipeline works with.
//
// The pipeline's mode decides how a cap of a window figure is spread, and
// names it:
//   mode S, "SUMA DE LA VENTANA": the window summed, then capped. The window
//     total is capped at the yearly cap as it is (a window is a year, and a
//     shorter service does not prorate a yearly cap), or at the monthly cap
//     times the employee's months in the window; since the stages compare
//     monthly figures (the window total divided by Denom_1$), the cap is
//     divided by Denom_1$ as well.
//   otherwise, "CADA MES": each month capped, at the monthly cap or at a
//     twelfth of the yearly one.
// Figures that are monthly in both modes (work variables, food payments) are
// capped at the monthly cap, or a twelfth of the yearly one, in both modes.
#pragma once

#include <string_view>

#include "host/records.h"
#include "output/trace_log.h"
#include "run/state.h"

namespace srfsm {

// The cap's UVT in pesos: UVT x RetVlrUVT.
double capAmount(const Run& run, const host::LeyTope& cap);

// The cap of a window figure, as a monthly figure (above). REQUIRES: a
// usable Denom_1$ in mode S (the pipeline has divided by it already).
double windowShare(const Run& run, const host::LeyTope& cap);

// The cap of a figure that is monthly in both modes.
double monthlyCap(const Run& run, const host::LeyTope& cap);

// The employee's months in the window: 30-day months from the later of
// LOC:F_INI and the hire date to LOC:F_FIN (a 31st at the end counts as
// the 30th), as the divisors count them: a year's window is 12.
double monthsInWindow(const Run& run);

// The net labour income of the law, monthly: LOC:BASEVLR - wDedObl$ - wDed$
// - wDedsld$ - wDedTIK$ (the non-taxable income: mandatory contributions,
// health contributions, food payments that are not the worker's income).
double netLabourIncome(const Run& run);

// "SUMA DE LA VENTANA" in mode S, "CADA MES" otherwise: the trace's name of
// the mode of the caps.
std::string_view capModeName(const Run& run);

// "AÑO" for a yearly cap, "MES" for a monthly one.
std::string_view periodName(const host::LeyTope& cap);

// The pieces of a trace line that shows a cap shared over the window:
// " UVT " + the cap's UVT + " Periodo " + its period + " Topes " + the mode.
TraceLine& sharedCapPieces(TraceLine& line, const Run& run, const host::LeyTope& cap);

}  // namespace srfsm
