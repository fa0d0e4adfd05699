// Fixed-point decimal numbers, for the steps that the calculation makes in
// decimal arithmetic rather than in REALs (the first terms of the monthly
// base, the base in UVT, parameters divided or multiplied by 100) and for the
// rounding of every stored report field.
//
// A Decimal is an exact value units x 10^-scale. A REAL enters through its
// 15 significant digits (its text form), so 1.005 is 1.005, not
// 1.00499999999999989; a REAL leaves as the double nearest to the decimal.
// Rounding always takes a half away from zero (0.125 -> 0.13, -0.125 -> -0.13).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class Decimal {
 public:
  Decimal() = default;
  static Decimal fromInteger(int64_t v) { return Decimal(v, 0); }
  // The decimal with the REAL's 15 significant digits; 0 for a value that is
  // not finite.
  static Decimal fromReal(double v);
  // A plain decimal text: optional blanks, an optional sign, digits with at
  // most one point (".5" and "5." are accepted), optional blanks. Anything
  // else, or more than 36 digits, is no number.
  static std::optional<Decimal> parse(std::string_view text);
  static constexpr int kMostDigits = 36;

  Decimal operator+(const Decimal& o) const;
  Decimal operator-(const Decimal& o) const;
  Decimal operator-() const { return Decimal(-units_, scale_); }
  // Exact multiplication by 10^k (k may be negative).
  Decimal timesPowerOfTen(int k) const;
  // This value rounded to `decimals` places, a half away from zero.
  Decimal rounded(int decimals) const;
  // a / b rounded to `decimals` places, a half away from zero; b must not be 0.
  static Decimal divide(const Decimal& a, const Decimal& b, int decimals);

  int sign() const { return units_ > 0 ? 1 : (units_ < 0 ? -1 : 0); }
  bool isZero() const { return units_ == 0; }
  double toReal() const;
  // Plain text with exactly `decimals` places (the value is rounded first).
  std::string text(int decimals) const;
  // Plain text with the value's own places, trailing zeros removed.
  std::string text() const;
  // The whole part, cut toward zero, clamped to the 64-bit range.
  int64_t truncated() const;

  friend bool operator==(const Decimal& a, const Decimal& b) { return (a - b).units_ == 0; }

 private:
  Decimal(__int128 units, int scale) : units_(units), scale_(scale) {}
  static void align(Decimal& a, Decimal& b);
  __int128 units_ = 0;
  int scale_ = 0;
};

}  // namespace host
