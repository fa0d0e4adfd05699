#include "cycle/employee_cycle.h"

namespace srfsm {

void calculationRun(Run&) {}

}  // namespace srfsm
