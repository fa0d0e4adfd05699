// The run's report: the page header (company, payroll, period, date and
// time, the year's UVT value), the two heading lines and one detail line per
// posted employee, declared once as data and bound to the calculation state.
//
// Every field reads the state when its band prints: the header when a page
// starts, the detail line when printDetailLine() is called. A report field
// RPT is read back as the number it stores and shown in the report's own
// form of that column (its width and decimals, thousands grouped by commas),
// so RPT.BASEDEV, stored with 2 decimals, is shown as a whole number.
#pragma once

#include "host/globals.h"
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

// The user's font: SYF.TYPEFACE, FONTSIZE, FONTCOLOR and FONTSTYLE. A blank
// typeface or a size that is not positive keeps the report's own (Arial, 7
// points), so that a partly chosen font never makes the report unreadable.
host::Font userFont(const host::SyfValues& syf);

// Opens the report with its layout, applies the user font when SYF.SLCFONT
// is set and landscape when SYF.LANDSCAPE is set, and directs its pages to
// the page queue (the frame's steps 13 to 16).
void openReport(Run& run);

// The destinations that change what the run does. Trailing blanks never
// count. 'Disco' is recognised only with these exact capitals ("disco" is
// another destination: preview only); 'Archivo' and 'MetaFile' in any mix of
// capitals and small letters. Any other value means preview only.
bool destinoIsDisco(const host::SyfValues& syf);
bool destinoIsArchivo(const host::SyfValues& syf);
bool destinoIsMetaFile(const host::SyfValues& syf);

}  // namespace srfsm
