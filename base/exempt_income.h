// Exempt income: the exempt percentages, the base of exemption, the exempt
// amount by its rule and its cap.
#pragma once

#include "run/state.h"

namespace srfsm {

// wPrcExn$, wPrcExn11$, wPrcExn12$ (which keeps its earlier value when not set).
void VerPorcExc(Run& run);
// BaseExn$, BaseExn11$, BaseExn12$ and wDedTIKtotal$.
void verBaseExc(Run& run);
// SalExcento$ and its segment values, by RetSemNPorc.
void calculaSalExc(Run& run);
// The cap of the exempt income (rule "B").
void VerTope(Run& run);

}  // namespace srfsm
