#include "base/food_tickets.h"

namespace srfsm {

void calculaDeducTik(Run&) {}

}  // namespace srfsm
