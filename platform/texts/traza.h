// The texts of `retefuente traza`: its help and its failures.
#pragma once

#include <string>
#include <string_view>

namespace texts {

std::string trazaHelp();
std::string traceNotRead(std::string_view why);
std::string traceNotWritten();

}  // namespace texts
