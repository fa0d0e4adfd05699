/*
 * Turns a SQLite column into a number paired with what was wrong with it, and renders a column as
 * short text for a message. numberOf() chooses by storage class and passes stored numbers and
 * parsed texts alike through checkedNumber(), so both obey the same limits.
 */
#include "platform/column_values.h"

#include <charconv>
#include <cmath>

#include "host/fixed_text.h"

namespace platform {

Number checkedNumber(double v, bool onlyCompared) {
  if (!std::isfinite(v)) return {0, Damage::NotFinite};
  // This exit must stay ahead of the two magnitude tests, which would turn a very large or very
  // small bound into 0.
  if (onlyCompared) return {v, Damage::None};
  if (std::fabs(v) >= kLargestMagnitude) return {0, Damage::TooLarge};
  if (std::fabs(v) < kResidue) return {0, Damage::None};
  return {v, Damage::None};
}

Number numberOf(const Statement& s, int col, bool onlyCompared) {
  switch (sqlite3_column_type(s.get(), col)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return checkedNumber(s.real(col), onlyCompared);
    case SQLITE_TEXT: {
      std::string_view t = host::rtrim(host::ltrim(s.text(col)));
      if (t.empty()) return {};
      // std::from_chars accepts no leading plus sign: without this step "+12.5" would be refused.
      if (t.front() == '+') t.remove_prefix(1);
      double v = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (ec == std::errc::result_out_of_range) return {0, onlyCompared ? Damage::NotFinite : Damage::TooLarge};
      // A text with anything left over is refused: "12abc" stops after 12 and gives 0 with
      // NotANumber.
      if (ec != std::errc() || end != t.data() + t.size()) return {0, Damage::NotANumber};
      return checkedNumber(v, onlyCompared);
    }
    default:
      return {0, Damage::NotANumber};
  }
}

std::string shown(const Statement& s, int col) {
  if (sqlite3_column_type(s.get(), col) == SQLITE_TEXT || sqlite3_column_type(s.get(), col) == SQLITE_BLOB) {
    std::string t(s.text(col).substr(0, 40));
    for (char& c : t)
      if (static_cast<unsigned char>(c) < 32) c = '?';
    return "'" + t + "'";
  }
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, s.real(col));
  return std::string(buf, res.ptr);
}

}  // namespace platform
