#include "tax/health_deductible.h"

namespace srfsm {

void DED_SAL(Run&) {}
void REV_DENOM(Run&) {}
void ACTUALIZA_VARI(Run&) {}

}  // namespace srfsm
