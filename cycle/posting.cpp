#include "cycle/posting.h"

namespace srfsm {

void postResult(Run&) {}

}  // namespace srfsm
