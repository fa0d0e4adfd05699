// The stop message: shows a text and lets the user end the whole application
// or go on. Ending unwinds the procedure with host::ApplicationEnded (the
// host has already kept every employee that was complete).
#pragma once

#include <string_view>

#include "run/state.h"

namespace srfsm {

inline void stopMessage(Run& run, std::string_view text) {
  if (run.host.stopMessage(text) == host::StopAnswer::End) throw host::ApplicationEnded{};
}

}  // namespace srfsm
