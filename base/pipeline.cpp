#include "base/pipeline.h"

namespace srfsm {

void POLT_01(Run&) {}

}  // namespace srfsm
