#include "base/mandatory_deductions.h"

namespace srfsm {

void calculaDeducObl(Run&) {}
void TopeDeducObl(Run&) {}

}  // namespace srfsm
