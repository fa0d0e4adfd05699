// The run's report: the page header (company, payroll, period, date and
// time, the year's UVT value and, under a version of the law after 2014, the
// law's line), the two heading lines and one detail line per
// posted employee, declared once as data and bound to the calculation state.
//
// Every field reads the state when its band prints: the header when a page
// starts, the detail line when printDetailLine() is called. A report field
// RPT is read back as the number it stores and shown in the report's own
// form of that column (its width and decimals, thousands grouped by commas),
// so RPT.BASEDEV, stored with 2 decimals, is shown as a whole number.
#pragma once

#include "host/report_engine.h"
#include "run/state.h"

namespace srfsm {

// The report's layout, its fields reading the state of `run` when they print.
// `run` must outlive the open report.
host::ReportLayout reportLayout(Run& run);

// Body height of the report turned to landscape.
inline constexpr int kLandscapeBodyHeight = 6490;

// Prints the detail line of the current employee.
void printDetailLine(Run& run);

}  // namespace srfsm
