// Why a policy parameter's text is not a number of the kind the run reads
// it as, in the words that both the end of a run (the binding's list of bad
// data) and `verificar` use: "que no es un número (...)", "que está fuera
// del intervalo de L a H", ...
#pragma once

#include <cstdint>
#include <string>

#include "host/number_text.h"

namespace texts {

// `low` and `high`: the kind's range, for OutOfRange and NotADate. Empty for
// NumberFault::None.
std::string parameterFault(host::NumberFault fault, int64_t low, int64_t high);

}  // namespace texts
