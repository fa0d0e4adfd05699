// The policy parameters as the payroll application sees them in PARAMETROS:
// every key the add-on reads, with its default text and the kind its text
// is read as, so that the checks before a run (`verificar`) can tell a
// value that the run would read otherwise than the clerk meant: a number
// that is not one, a text cut to its width, a grouping code that names no
// grouping.
//
// The add-on's own table (run/parameters.cpp) is the one the run reads by;
// the add-on and the platform do not include each other, so this copy is
// checked against it by a test (tests/app/policy_keys_test.cpp), as is the
// list of keys of docs/datos.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/number_text.h"

namespace app {

enum class ValueKind : uint8_t {
  Text,        // a text of `width` characters: cut, or padded with blanks
  ShortText,   // a text of at most `width` characters: cut
  Whole,       // a 32-bit whole number
  WholeByte,   // a 32-bit whole number of which the low 8 bits count (RetDebug)
  Whole16,     // a whole number kept in 16 bits (RetNroOtrVar)
  Day,         // a day number (0: not set)
  Real,        // a number
  RealDiv100,  // a number divided by 100 (a percentage given as 25 for 0.25)
  RealMul100,  // a number multiplied by 100
};

struct PolicyKey {
  std::string_view key;
  std::string_view deflt;  // the text the run reads when the concept does not set the key
  ValueKind kind;
  size_t width;               // texts: their width in characters
  bool grouping;              // the value names a grouping of AGRUPACIONES
  int32_t notPositiveIs = 0;  // numbers: the value taken for 0 or less (RettopProc1: 360); 0 = none
};

// Every key, in the order of the add-on's table.
std::span<const PolicyKey> policyKeys();
// The key spelt exactly so (trailing blanks aside); nullptr when the run
// reads no such key.
const PolicyKey* findPolicyKey(std::string_view key);

// How the run reads a value of PARAMETROS: whether it counts as set (the
// default text and a blank one do not), the fault of a number that is not
// one of its kind, with the kind's range and the value taken (the run's own
// conversions, host/number_text.h), and for a text longer than its width the
// text the run keeps.
struct PolicyReading {
  bool set = false;
  host::NumberFault fault = host::NumberFault::None;
  int64_t low = 0, high = 0;
  double taken = 0;
  bool cut = false;
  std::string kept;  // texts: what the run holds, without trailing blanks
};
PolicyReading readPolicyValue(const PolicyKey& key, std::string_view text);

}  // namespace app
