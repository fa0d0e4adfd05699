// The export file (destination 'Archivo') and the page-image copies with
// their index (destination 'MetaFile'), written through the program's text
// output file (run.textFile, created from the host when the run has none).
// No error of these files stops the run or is shown to the user: an add or a
// copy that fails leaves its line or copy missing.
//
// Export file SYF.TMPFILE + ".syt": a header line of the 14 labels, then one
// line per posted employee, values separated by "," with no quoting (a
// comma inside a name or code gives that line more fields than the header).
// Each line is built in the 255-character record of the text output file,
// appending value after value to the record without its trailing blanks
// (characters past the 255th are lost, a letter of several bytes whole);
// the line is written without the record's trailing blanks, ended by CR LF.
// The zero-filled forms of the numbers: a point before the decimals, no
// grouping, a negative value with its minus sign first and then the zeros
// (-12.5 in a 7-character form is "-012.50").
//
// Page-image copies SYF.TMPFILE + number + ".wmf": the number has 3 digits
// with leading zeros (001) and as many digits as it needs above 999 (1000).
#pragma once

#include <string>

#include "host/fixed_text.h"
#include "run/state.h"

namespace srfsm {

// The text output file's record, ASC4:STRING, in which each line is built.
using ExportRecord = host::FixedText<255>;

// Recreates SYF:TMPFILE + ".syt" and writes its header line.
void openExportFile(Run& run);
// Adds the current employee's export line.
void addExportLine(Run& run);
void closeExportFile(Run& run);
// Copies the non-empty page images to SYF:TMPFILE + nnn + ".wmf" and writes
// the index SYF:TMPFILE + ".wsy".
void copyPageImages(Run& run);

// The export header line and the current employee's line, as added.
std::string exportHeaderLine();
std::string exportLine(const Run& run);
// The name of page-image copy `n`.
std::string pageImageCopyName(const Run& run, int n);
// The first line of the page index.
inline constexpr const char* kPageIndexFirstLine =
    "#REPORT,AT(344,2302,9333,8188),PAPER(256,10000,11000)#DETAIL,AT(,,,146)";

}  // namespace srfsm
