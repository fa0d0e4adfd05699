#include "base/health_deductions.h"

namespace srfsm {

void calculaDeduc(Run&) {}

}  // namespace srfsm
