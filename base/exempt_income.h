// Exempt income SalExcento$: an exempt fraction (one for the whole window, or
// one per segment at the cut day) of a base of exemption (gross income, or
// income less mandatory, food-ticket and health deductions), by the rule
// RetSemNPorc, with an optional cap for rule "B" that may treat the two
// segments separately. Window totals in mode S (the pipeline then divides
// SalExcento$), monthly otherwise.
//
// The rule letters of RetTipoBaseExn, RetSemNPorc and RetTpTopeExn are
// compared without trailing blanks and without regard to case; a leading
// blank or a longer text matches no letter.
#pragma once

#include "run/state.h"

namespace srfsm {

// Exempt fractions from PRF:Prc_RentaExn: wPrcExn$ and wPrcExn11$ are cleared
// first; with a cut day wPrcExn12$ := wPrcExn$ and wPrcExn11$ := RetExcAnt /
// 100 (read here, into PrfRetExcAnt). wPrcExn12$ is not cleared: when the
// routine stops early it keeps its earlier value (0 at the start of the run).
void VerPorcExc(Run& run);

// Bases of exemption BaseExn$, BaseExn11$, BaseExn12$ and wDedTIKtotal$, by
// RetTipoBaseExn (read here): "S" gross income; "T" the food tickets as a
// window total (wDedTIK$ x Denom_1$); other letters income less deductions.
// The segment bases never subtract food tickets.
void verBaseExc(Run& run);

// SalExcento$, SalExcento11$, SalExcento12$ = bases x fractions; then by
// RetSemNPorc: "N" income x fraction less all the mandatory deductions, "T"
// income x fraction, "B" the cap (VerTope), other letters as computed.
void calculaSalExc(Run& run);

// The cap of the exempt income (rule "B"): RetTopeExn (PrfTopeExn) read here;
// no cap when it or BaseExn$ is not positive. Without a cut day SalExcento$
// is capped; with one, SalExcento$ becomes basecomparar$, combined from the
// segments by RetTpTopeExn: "A" (capped second segment, averaged), "U"
// (capped second segment, added), "D" (each segment with its own cap, the
// second RetTopeExn2 x 100, caps scaled to the segments' months in mode S,
// added), other (averaged, then capped).
void VerTope(Run& run);

}  // namespace srfsm
