// The run's report: the page header (company, payroll, period, date and
// time, the year's UVT value), the two heading lines and one detail line per
// posted employee, declared once as data and bound to the calculation state.
#pragma once

#include "host/report_engine.h"
#include "run/state.h"

namespace srfsm {

// The report's layout, its fields reading the state of `run` when they print.
host::ReportLayout reportLayout(Run& run);

// Body height of the report turned to landscape.
inline constexpr int kLandscapeBodyHeight = 6490;

// Prints the detail line of the current employee.
void printDetailLine(Run& run);

}  // namespace srfsm
