// The law in force for the run, as the application hands it over in the
// host's LEY record (host/records.h): version 2014, which the add-on computes
// from its policy parameters as it always has (the record blank, or "2014"),
// or a later version, whose caps are figures of the law in UVT and whose
// stages follow the law's order (cycle/pipeline.h).
#pragma once

#include <string_view>

#include "run/state.h"

namespace srfsm {

// A version after 2014.
inline bool laterLaw(const Run& run) { return run.LEY.later(); }

// The version's code as the trace shows it: "2014" for a blank record.
inline std::string_view lawCode(const Run& run) { return run.LEY.LEY.blank() ? "2014" : run.LEY.LEY.trimmed(); }

// The mandatory health contributions are the previous year's total divided
// by 12, or by the months worked when fewer (a version after 2014 that says
// so).
inline bool previousYearHealth(const Run& run) { return laterLaw(run) && run.LEY.SALUD_ANO_ANTERIOR.is("S"); }

}  // namespace srfsm
