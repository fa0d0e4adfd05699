// The export file (destination 'Archivo') and the page-image copies with
// their index (destination 'MetaFile'), written through the program's text
// output file. No error of these files stops the run.
#pragma once

#include "run/state.h"

namespace srfsm {

// Recreates SYF:TMPFILE + ".syt" and writes its header line.
void openExportFile(Run& run);
// Adds the current employee's export line.
void addExportLine(Run& run);
void closeExportFile(Run& run);
// Copies the non-empty page images to SYF:TMPFILE + nnn + ".wmf" and writes
// the index SYF:TMPFILE + ".wsy".
void copyPageImages(Run& run);

}  // namespace srfsm
