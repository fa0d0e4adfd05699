// Food-ticket deduction: the food-ticket grouping as a monthly figure, kept
// only while the food-ticket base stays within its cap in minimum wages, and
// capped itself in minimum wages.
#pragma once

#include "run/state.h"

namespace srfsm {

// Writes wDedTIK$ (always monthly), DivisorTiket$, wBaseTIK$, TopBase$, TopTik$.
void calculaDeducTik(Run& run);

}  // namespace srfsm
