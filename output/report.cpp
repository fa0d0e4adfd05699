#include "output/report.h"

namespace srfsm {

host::ReportLayout reportLayout(Run&) { return {}; }

void printDetailLine(Run& run) { run.host.report().printDetail(); }

}  // namespace srfsm
