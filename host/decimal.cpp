#include "host/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace host {
namespace {
constexpr int kMaxScale = 30;
constexpr __int128 kLimit = static_cast<__int128>(1) << 120;  // far beyond any amount

// 10^0 to 10^38, every power that 128 bits hold.
constexpr auto kPowers = [] {
  std::array<__int128, 39> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

__int128 pow10(int k) {
  if (k >= 0 && k < static_cast<int>(kPowers.size())) return kPowers[static_cast<size_t>(k)];
  __int128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

__int128 clampUnits(__int128 v) { return std::clamp(v, -kLimit, kLimit); }

// v x 10^k (k >= 0), held at the limit once past it: the product itself
// would not fit in 128 bits.
__int128 timesTen(__int128 v, int k) {
  for (int i = 0; i < k; ++i) {
    if (v > kLimit / 10 || v < -kLimit / 10) return v < 0 ? -kLimit : kLimit;
    v *= 10;
  }
  return v;
}

// The decimal digits of v, written backwards so that they end just before
// `end`; the first digit's place. Zero is "0". The 128-bit value is cut into
// pieces of 19 digits, each written with 64-bit arithmetic.
char* writeDigits(char* end, unsigned __int128 v) {
  constexpr uint64_t kPiece = 10000000000000000000ull;  // 10^19
  while (v > std::numeric_limits<uint64_t>::max()) {
    uint64_t low = static_cast<uint64_t>(v % kPiece);
    v /= kPiece;
    for (int i = 0; i < 19; ++i, low /= 10) *--end = static_cast<char>('0' + low % 10);
  }
  // Two digits at a time from a table of 00 to 99.
  static constexpr char kPairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
      "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  uint64_t x = static_cast<uint64_t>(v);
  while (x >= 100) {
    const auto pair = static_cast<size_t>(x % 100) * 2;
    x /= 100;
    *--end = kPairs[pair + 1];
    *--end = kPairs[pair];
  }
  if (x >= 10) {
    *--end = kPairs[x * 2 + 1];
    *--end = kPairs[x * 2];
  } else {
    *--end = static_cast<char>('0' + x);
  }
  return end;
}

// Powers of ten held exactly in a double.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int64_t kMaxExactInteger = int64_t{1} << 53;

int digitCount(int64_t v) {  // v > 0
  int n = 0;
  for (; v != 0; v /= 10) ++n;
  return n;
}
}  // namespace

Decimal Decimal::fromReal(double v) {
  if (!std::isfinite(v) || v == 0) return {};
  const bool negative = v < 0;
  // Most REALs of a payroll are short decimals: w = |v| x 10^k is a whole
  // number of at most 15 digits that divides back to |v| exactly. That
  // decimal rounds to v, and a double is finer than 15 digits everywhere, so
  // it is the 15-digit text of v: the same units and scale as below, without
  // writing the text.
  const double magnitude = std::fabs(v);
  for (int k = 0; k <= 15; ++k) {
    const double w = magnitude * kExactPowers[k];
    if (w >= 1e15) break;
    const auto whole = static_cast<int64_t>(w);  // w < 10^15: exact when w is whole
    if (static_cast<double>(whole) != w || w / kExactPowers[k] != magnitude) continue;
    const int digits = digitCount(whole);
    const __int128 units = static_cast<__int128>(whole) * pow10(15 - digits);
    return Decimal(negative ? -units : units, 15 - digits + k);
  }
  char buf[64];
  // d.dddddddddddddde[+-]XX, correctly rounded (to_chars is exact and far
  // cheaper than printf on the per-employee path).
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  const char* p = buf + (negative ? 1 : 0);
  __int128 units = 0;
  int digits = 0;
  for (; *p && *p != 'e'; ++p) {
    if (*p == '.') continue;
    units = units * 10 + (*p - '0');
    ++digits;
  }
  // The exponent: e, a sign, two or three digits.
  int exponent = 0;
  const bool negativeExponent = p[1] == '-';
  for (const char* e = p + 2; *e; ++e) exponent = exponent * 10 + (*e - '0');
  if (negativeExponent) exponent = -exponent;
  // value = units x 10^(exponent - (digits - 1))
  int scale = digits - 1 - exponent;
  if (scale < 0) {
    units = timesTen(units, -scale);
    scale = 0;
  } else if (scale > kMaxScale) {
    // Below 10^-15 or so: keep kMaxScale places, rounded.
    const int drop = scale - kMaxScale;
    if (drop > 20) return {};
    const __int128 div = pow10(drop);
    units = (units + div / 2) / div;
    scale = kMaxScale;
  }
  Decimal d(negative ? -units : units, scale);
  return d;
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
  size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  while (n > i && t[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  __int128 units = 0;
  int digits = 0, scale = 0;
  bool point = false, anyDigit = false;
  for (; i < n; ++i) {
    const char c = t[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    if (digits == 0 && c == '0' && !point) continue;  // leading zeros do not count
    if (++digits > kMostDigits) return std::nullopt;  // within the 128-bit units, with room
    units = units * 10 + (c - '0');
    if (point) ++scale;
  }
  // At least one digit must have been seen (zeros included).
  if (!anyDigit) return std::nullopt;
  return Decimal(negative ? -units : units, scale);
}

void Decimal::align(Decimal& a, Decimal& b) {
  // The operand with fewer places is scaled up to the other's places; when
  // that would pass the limit, the one with more places is rounded to fewer
  // instead (a large amount plus a tiny fraction keeps the amount).
  Decimal& low = a.scale_ < b.scale_ ? a : b;
  Decimal& high = a.scale_ < b.scale_ ? b : a;
  while (high.scale_ > low.scale_) {
    const __int128 scaled = timesTen(low.units_, high.scale_ - low.scale_);
    if (scaled != kLimit && scaled != -kLimit) {
      low.units_ = scaled;
      low.scale_ = high.scale_;
      return;
    }
    high = high.rounded(high.scale_ - 1);
  }
}

Decimal Decimal::operator+(const Decimal& o) const {
  Decimal a = *this, b = o;
  align(a, b);
  return Decimal(clampUnits(a.units_ + b.units_), a.scale_);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::timesPowerOfTen(int k) const {
  if (k >= 0) {
    const int fromScale = std::min(k, scale_);
    Decimal d(units_, scale_ - fromScale);
    d.units_ = timesTen(d.units_, k - fromScale);
    return d;
  }
  Decimal d(units_, scale_ - k);
  if (d.scale_ > kMaxScale) d = d.rounded(kMaxScale);
  return d;
}

Decimal Decimal::rounded(int decimals) const {
  if (scale_ <= decimals) return *this;
  // The same steps in 64 bits when the units and the divisor fit there.
  constexpr int64_t kRoom = std::numeric_limits<int64_t>::max();
  if (scale_ - decimals <= 18 && units_ >= -kRoom && units_ <= kRoom) {
    const auto div = static_cast<int64_t>(kPowers[static_cast<size_t>(scale_ - decimals)]);
    const auto u = static_cast<int64_t>(units_);
    int64_t q = u / div;
    const int64_t r = u % div;
    const int64_t twice = (r < 0 ? -r : r) * 2;
    if (twice >= div) q += u < 0 ? -1 : 1;
    return Decimal(q, decimals);
  }
  const __int128 div = pow10(scale_ - decimals);
  __int128 q = units_ / div;
  const __int128 r = units_ % div;
  const __int128 twice = (r < 0 ? -r : r) * 2;
  if (twice >= div) q += units_ < 0 ? -1 : 1;
  return Decimal(q, decimals);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int decimals) {
  if (b.units_ == 0) return {};
  // a/b = (ua/ub) x 10^(sb - sa); compute with decimals + 1 extra places.
  const int want = decimals + 1;
  int shift = want + b.scale_ - a.scale_;
  __int128 num = a.units_, den = b.units_;
  while (shift > 0 && (num < 0 ? -num : num) < kLimit / 10) {
    num *= 10;
    --shift;
  }
  while (shift > 0) {  // no more room: shrink the divisor instead
    den /= 10;
    --shift;
    if (den == 0) return Decimal(0, decimals);
  }
  if (shift < 0) den = timesTen(den, -shift);
  __int128 q = num / den;
  const __int128 r = num % den;
  // One more digit than needed; any remainder only matters for exact halves,
  // which the extra digit already decides when it is not 5.
  Decimal extra(q, want);
  if (r != 0 && (q % 10 == 5 || q % 10 == -5)) {
    // Past the half: round away from zero.
    extra.units_ += (num < 0) != (den < 0) ? -1 : 1;
  }
  return extra.rounded(decimals);
}

double Decimal::toReal() const {
  // Units and a power of ten both held exactly: one division rounds as
  // strtod rounds the text, correctly.
  if (scale_ >= 0 && scale_ <= 22) {
    const __int128 m = units_ < 0 ? -units_ : units_;
    if (m <= kMaxExactInteger) {
      const double d = static_cast<double>(static_cast<int64_t>(m)) / kExactPowers[scale_];
      return units_ < 0 ? -d : d;
    }
  }
  return std::strtod(text().c_str(), nullptr);
}

std::string Decimal::text(int decimals) const {
  const Decimal r = rounded(decimals);
  const __int128 u = r.units_;
  int s = r.scale_;
  const bool negative = u < 0;
  char buf[48];
  char* const end = buf + sizeof buf;
  const auto magnitude = static_cast<unsigned __int128>(u);
  const char* first = writeDigits(end, negative ? -magnitude : magnitude);
  const auto given = static_cast<size_t>(end - first);
  // Places the value does not have are zeros written, not digits computed:
  // a value near the limit has no room for them.
  size_t trailing = 0;
  if (s < decimals) {
    trailing = static_cast<size_t>(decimals - s);
    s = decimals;
  }
  // With places, at least one digit before the point.
  size_t leading = 0;
  if (s > 0 && given + trailing <= static_cast<size_t>(s)) leading = static_cast<size_t>(s) + 1 - given - trailing;
  const size_t all = leading + given + trailing;
  const size_t point = s > 0 ? all - static_cast<size_t>(s) : all;  // digits before the point

  // Zeros everywhere, then the point and the value's own digits in place:
  // those before the point, then those after it.
  std::string out((negative ? 1 : 0) + all + (s > 0 ? 1 : 0), '0');
  char* o = out.data();
  if (negative) *o++ = '-';
  if (s > 0) o[point] = '.';
  const size_t from = leading, to = leading + given;  // where the digits go among all
  if (from < point) std::memcpy(o + from, first, std::min(to, point) - from);
  if (to > point) {
    const size_t start = std::max(from, point);
    std::memcpy(o + start + 1, first + (start - from), to - start);
  }
  return out;
}

std::string Decimal::text() const {
  std::string t = text(scale_);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  if (t == "-0") t = "0";
  return t;
}

int64_t Decimal::truncated() const {
  __int128 q = units_ / pow10(scale_);
  q = std::clamp<__int128>(q, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(q);
}

}  // namespace host
