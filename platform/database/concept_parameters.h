// The values a run reads once and serves from memory by key, on a file and
// on a server alike: a concept's parameters (VARCPTGEN) and the yearly
// values (LEERESSO_P). Keys are compared without their trailing blanks, as
// the payroll's texts are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/fixed_text.h"

namespace platform {

// A concept's parameters by key (without trailing blanks); nullopt is a
// NULL value.
using ConceptParameters = std::unordered_map<std::string, std::optional<std::string>>;

// VARCPTGEN's answer: the value of `key`, or `deflt` when it has none.
inline std::string parameterOr(const ConceptParameters& values, std::string_view key, std::string_view deflt) {
  const auto it = values.find(std::string(host::rtrim(key)));
  if (it == values.end() || !it->second) return std::string(deflt);
  return *it->second;
}

// The key of a yearly value: its name and its year, without trailing blanks.
inline std::string yearlyValueKey(std::string_view name, std::string_view year) {
  return std::string(host::rtrim(name)) + " " + std::string(host::rtrim(year));
}

}  // namespace platform
