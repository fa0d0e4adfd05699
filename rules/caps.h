// Caps of the withholding base.
#pragma once

namespace srfsm {

// A cap applies only when it is less than the value, which then becomes the
// cap; a value equal to its cap is unchanged. The cap is taken as given: the
// stages that treat a cap of 0 or less as "no cap" test that themselves
// before calling, the others (food tickets, the second exempt-income cap)
// cap to 0 on purpose.
[[nodiscard]] constexpr bool capApplies(double value, double cap) { return cap < value; }
[[nodiscard]] constexpr double applyCap(double value, double cap) { return capApplies(value, cap) ? cap : value; }

}  // namespace srfsm
