#include "output/export_file.h"

namespace srfsm {

void openExportFile(Run&) {}
void addExportLine(Run&) {}
void closeExportFile(Run&) {}
void copyPageImages(Run&) {}

}  // namespace srfsm
