// The rule of every cap of the deductibles and of the withholding base: a
// cap applies only when it is less than the value, which then becomes the
// cap; a value equal to its cap is unchanged, and a cap of 0 or less is no
// cap at all.
#pragma once

namespace srfsm {

// True when `cap` cuts `value`: the cap is above 0 and below the value.
[[nodiscard]] inline bool capApplies(double value, double cap) { return cap > 0 && cap < value; }

}  // namespace srfsm
