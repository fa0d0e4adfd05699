#include "base/accumulated_income.h"

namespace srfsm {

void calculaBase(Run&) {}
void calculaBase2(Run&) {}

}  // namespace srfsm
