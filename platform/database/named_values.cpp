/*
 * Converts single column values to a double, a day number or a byte, and logs a problem when the
 * value is damaged. Both realOf forms leave the judgement to a number check and take their message
 * from damageText, while dateOf and byteOf judge the text or storage type themselves. NULL is not
 * treated alike: byteOf and the optional form of realOf return 0 silently, but dateOf reports it.
 */
#include "platform/database/named_values.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/utf8_text.h"
#include "platform/database/column_values.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

std::string damageText(Damage d, const std::string& place, const std::string& value) {
  switch (d) {
    case Damage::NotANumber:
      return texts::badNumber(place, value);
    case Damage::NotFinite:
      return texts::notFiniteNumber(place);
    case Damage::TooLarge:
      return texts::tooLargeNumber(place, value);
    case Damage::None:
      break;
  }
  return {};
}

}  // namespace

double realOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column,
              std::string_view key, bool onlyCompared) {
  const Number n = numberOf(s, col, onlyCompared);
  if (n.damage != Damage::None)
    problems.add(damageText(n.damage, texts::valueOf(table, column, host::rtrim(key)), shown(s, col)));
  return n.value;
}

double realOf(ProblemLog& problems, std::optional<double> value, const char* table, const char* column,
              std::string_view key, bool onlyCompared) {
  if (!value) return 0;
  const Number n = checkedNumber(*value, onlyCompared);
  if (n.damage != Damage::None) {
    // The shortest form of a double needs at most 24 characters, so 32 are enough. to_chars writes
    // no terminator, hence the length taken from its end pointer.
    char shownValue[32];
    const auto end = std::to_chars(shownValue, shownValue + sizeof shownValue, *value).ptr;
    problems.add(damageText(n.damage, texts::valueOf(table, column, host::rtrim(key)),
                            std::string(shownValue, static_cast<size_t>(end - shownValue))));
  }
  return n.value;
}

int32_t dateOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column,
               std::string_view key) {
  // NULL, empty and all-blank text count alike as an empty date, kept apart from text that does
  // not parse.
  const std::string_view t = s.isNull(col) ? std::string_view() : host::rtrim(s.text(col));
  if (t.empty()) {
    problems.add(texts::emptyDate(texts::valueOf(table, column, host::rtrim(key))));
    return 0;
  }
  if (std::optional<int32_t> d = host::parseIsoDate(t)) return *d;
  problems.add(texts::badDate(texts::valueOf(table, column, host::rtrim(key)), host::utf8::cut(t, 40)));
  return 0;
}

uint8_t byteOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column) {
  if (s.isNull(col)) return 0;
  const int type = sqlite3_column_type(s.raw(), col);
  bool whole = type == SQLITE_INTEGER;
  int64_t v = s.integer(col);
  if (type == SQLITE_FLOAT) {
    const double d = s.real(col);
    // The bound keeps the cast within int64_t, where a larger value would be undefined behaviour.
    // 3.0 passes as 3; 3.5 does not.
    whole = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18;
    v = whole ? static_cast<int64_t>(d) : 0;
  } else if (type == SQLITE_TEXT) {
    const std::string_view t = host::rtrim(host::ltrim(s.text(col)));
    // At most 18 characters are let through, so stoll cannot overflow. A lone sign is ruled out
    // separately, because all_of is true for the empty rest after it. The text " +12 " gives 12.
    whole = !t.empty() && t.size() < 19 &&
            std::all_of(t.begin() + (t[0] == '-' || t[0] == '+' ? 1 : 0), t.end(),
                        [](char c) { return c >= '0' && c <= '9'; }) &&
            t != "-" && t != "+";
    v = whole ? std::stoll(std::string(t)) : 0;
  } else if (type == SQLITE_BLOB) {
    whole = false;
  }
  // Testing v alone is not enough: a refused 3.5 leaves v at 0, which is in range. 255 passes, 256
  // and -1 are reported.
  if (whole && v >= 0 && v <= 255) return static_cast<uint8_t>(v);
  problems.add(texts::badByte(texts::valueOf(table, column, ""), host::utf8::cut(s.text(col), 40)));
  return 0;
}

}  // namespace platform
