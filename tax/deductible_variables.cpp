#include "tax/deductible_variables.h"

namespace srfsm {

void VAR_TRAB(Run&) {}
void TOPE_SALUD(Run&) {}
void BASE_VIV(Run&) {}
void TOPE_VIV(Run&) {}
void TOPE_OTRVAR(Run&) {}

}  // namespace srfsm
