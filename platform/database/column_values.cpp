/*
 * Applies one set of rules to values from two SQLite sources, a statement's column and a bare
 * sqlite3_value. The public overloads look at the type and fetch only the form it calls for, text
 * or double; numberFrom() and shownFrom() then work on plain values without knowing the source.
 */
#include "platform/database/column_values.h"

#include <charconv>
#include <cmath>

#include "host/fixed_text.h"
#include "host/utf8_text.h"

namespace platform {

Number checkedNumber(double v, bool onlyCompared) {
  if (!std::isfinite(v)) return {0, Damage::NotFinite};
  if (onlyCompared) return {v, Damage::None};
  // The limit itself is refused: 1e15 gives 0 with TooLarge, while 999999999999999 passes. A
  // residue such as 4e-16 becomes 0 without damage.
  if (std::fabs(v) >= kLargestMagnitude) return {0, Damage::TooLarge};
  if (std::fabs(v) < kResidue) return {0, Damage::None};
  return {v, Damage::None};
}

namespace {

// NULL and a blank text are 0; a text is read whole or not at all.
Number numberFrom(int type, double real, std::string_view text, bool onlyCompared) {
  switch (type) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return checkedNumber(real, onlyCompared);
    case SQLITE_TEXT: {
      std::string_view t = host::rtrim(host::ltrim(text));
      if (t.empty()) return {};
      if (t.front() == '+') t.remove_prefix(1);
      double v = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (ec == std::errc::result_out_of_range) return {0, onlyCompared ? Damage::NotFinite : Damage::TooLarge};
      // The end test catches a partly read text: "12,5" stops at the comma and gives 0 with
      // NotANumber, not 12.
      if (ec != std::errc() || end != t.data() + t.size()) return {0, Damage::NotANumber};
      return checkedNumber(v, onlyCompared);
    }
    default:
      return {0, Damage::NotANumber};
  }
}

std::string shownFrom(int type, double real, std::string_view text) {
  if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
    std::string t(host::utf8::cut(text, 40));
    // Bytes are compared unsigned: where char is signed, the bytes of an accented letter would be
    // negative and turn into '?'.
    for (char& c : t)
      if (static_cast<unsigned char>(c) < 32) c = '?';
    return "'" + t + "'";
  }
  // The shortest text that reads back as the same double fits in 32 characters. to_chars writes no
  // terminating zero, so res.ptr marks the end.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, real);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string_view textOf(sqlite3_value* v) {
  // The text is asked for before its length, because this call may convert the value and
  // sqlite3_value_bytes() must count the converted form. The view points into SQLite's own memory
  // and lasts no longer than that.
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

Number numberOf(const Statement& s, int col, bool onlyCompared) {
  // The type is read before any value: SQLite leaves a column's type undefined once a fetch has
  // converted it.
  const int type = sqlite3_column_type(s.raw(), col);
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_TEXT) return numberFrom(type, 0, s.text(col), onlyCompared);
  return numberFrom(type, s.real(col), {}, onlyCompared);
}

Number numberOf(sqlite3_value* v) {
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_TEXT) return numberFrom(type, 0, textOf(v), false);
  return numberFrom(type, sqlite3_value_double(v), {}, false);
}

std::string shown(const Statement& s, int col) {
  const int type = sqlite3_column_type(s.raw(), col);
  if (type == SQLITE_TEXT || type == SQLITE_BLOB) return shownFrom(type, 0, s.text(col));
  return shownFrom(type, s.real(col), {});
}

std::string shown(sqlite3_value* v) {
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_TEXT || type == SQLITE_BLOB) return shownFrom(type, 0, textOf(v));
  return shownFrom(type, sqlite3_value_double(v), {});
}

}  // namespace platform
