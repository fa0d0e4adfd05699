#include "base/exempt_income.h"

namespace srfsm {

void VerPorcExc(Run&) {}
void verBaseExc(Run&) {}
void calculaSalExc(Run&) {}
void VerTope(Run&) {}

}  // namespace srfsm
