// Health deductions: the grouping PrfAgr_Ded_Sl over the window, monthly or
// as window totals, and per segment when the policy has a cut day.
#pragma once

#include "run/state.h"

namespace srfsm {

// Writes wDed$, wDed11$, wDed12$. A sum that is not positive gives 0.
void calculaDeduc(Run& run);

}  // namespace srfsm
