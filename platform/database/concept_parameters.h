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

// Each concept's parameters once read, by concept code (without trailing
// blanks). The concept asked for last is found again without a look-up: a
// run asks for one concept's parameters many times over.
class ConceptParametersCache {
 public:
  // The parameters of concept `code`; the first time, `read(key, values)`
  // fills them from the database, and when it gives false (the read failed)
  // none are given and nothing is kept: the next call reads again.
  template <class Read>
  const ConceptParameters& of(std::string_view code, Read&& read) {
    const std::string_view key = host::rtrim(code);
    if (last_ && key == lastCode_) return *last_;
    auto it = byCode_.find(std::string(key));
    if (it == byCode_.end()) {
      ConceptParameters values;
      if (!read(key, values)) {
        static const ConceptParameters none;
        return none;
      }
      it = byCode_.emplace(std::string(key), std::move(values)).first;
    }
    lastCode_.assign(key);
    return *(last_ = &it->second);
  }
  // Forgets every concept (the tables are read again).
  void clear() {
    byCode_.clear();
    last_ = nullptr;
  }

 private:
  std::unordered_map<std::string, ConceptParameters> byCode_;
  std::string lastCode_;
  const ConceptParameters* last_ = nullptr;  // lastCode_'s entry in byCode_
};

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
