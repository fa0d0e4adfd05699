// The texts of `retefuente demo`: its help and what it says when done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// `maxEmployees` is the largest --empleados taken.
std::string demoHelp(int64_t maxEmployees);
std::string demoDone(std::string_view path, int64_t employees, int64_t movements, int64_t workVariables);

}  // namespace texts
