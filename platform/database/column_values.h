// Numbers read from the payroll database, made safe for the program: a value
// the payroll's figures cannot hold (not a number, not finite, 1e15 or more
// in magnitude) reads as 0, and what was wrong with it is told, so that the
// reader can name it with its table, column and key.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/database/sqlite_toolkit.h"

namespace platform {

// The numbers the payroll's figures can hold: 15 digits. A value of this
// magnitude or more is damage (its sums and products could overflow); one
// below kResidue is a rounding residue, 0 to every figure.
inline constexpr double kLargestMagnitude = 1e15;
inline constexpr double kResidue = 1e-15;

// What was wrong with a number read.
enum class Damage { None, NotANumber, NotFinite, TooLarge };
struct Number {
  double value = 0;
  Damage damage = Damage::None;
};

// `onlyCompared`: a value that no figure is computed from (the bounds of a
// tax-table row) may be of any finite magnitude. A value below 1e-15 in
// magnitude is a rounding residue and reads as 0.
Number checkedNumber(double v, bool onlyCompared);

// The column as a number: NULL and a blank text are 0; a text is read as a
// decimal number (with an optional exponent), whole or not at all,
// independently of the locale.
Number numberOf(const Statement& s, int col, bool onlyCompared = false);
Number numberOf(sqlite3_value* v);

// A value's text (SQLite's conversion of a number); NULL is an empty text.
std::string_view textOf(sqlite3_value* v);

// The column's value as the user would recognise it in a message (a text in
// quotes, at most 40 characters, control characters shown as '?').
std::string shown(const Statement& s, int col);
std::string shown(sqlite3_value* v);

}  // namespace platform
