#include "tax/tax_table.h"

namespace srfsm {

void Ubica_RFT(Run&) {}
void TOPE_BASE(Run&) {}
void TABLA_RFT(Run&) {}
void EXCESO_RFT(Run&) {}

}  // namespace srfsm
