#include "host/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace host {
namespace {
constexpr int kMaxScale = 30;
constexpr __int128 kLimit = static_cast<__int128>(1) << 120;  // far beyond any amount

__int128 pow10(int k) {
  __int128 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

__int128 clampUnits(__int128 v) { return std::clamp(v, -kLimit, kLimit); }

std::string digitsOf(__int128 v) {  // v >= 0
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  std::reverse(s.begin(), s.end());
  return s;
}
}  // namespace

Decimal Decimal::fromReal(double v) {
  if (!std::isfinite(v) || v == 0) return {};
  char buf[64];
  // d.dddddddddddddde[+-]XX, correctly rounded (to_chars is exact and far
  // cheaper than printf on the per-employee path).
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
  *res.ptr = '\0';
  const bool negative = buf[0] == '-';
  const char* p = buf + (negative ? 1 : 0);
  __int128 units = 0;
  int digits = 0;
  for (; *p && *p != 'e'; ++p) {
    if (*p == '.') continue;
    units = units * 10 + (*p - '0');
    ++digits;
  }
  const int exponent = std::atoi(p + 1);
  // value = units x 10^(exponent - (digits - 1))
  int scale = digits - 1 - exponent;
  if (scale < 0) {
    if (-scale > 36) return Decimal(negative ? -kLimit : kLimit, 0);
    units = clampUnits(units * pow10(-scale));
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
  bool point = false;
  for (; i < n; ++i) {
    const char c = t[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (digits == 0 && c == '0' && !point) continue;  // leading zeros do not count
    if (++digits > 30) return std::nullopt;
    units = units * 10 + (c - '0');
    if (point) ++scale;
  }
  // At least one digit must have been seen (zeros included).
  bool anyDigit = false;
  for (char c : t)
    if (c >= '0' && c <= '9') anyDigit = true;
  if (!anyDigit) return std::nullopt;
  return Decimal(negative ? -units : units, scale);
}

void Decimal::align(Decimal& a, Decimal& b) {
  if (a.scale_ < b.scale_) {
    a.units_ = clampUnits(a.units_ * pow10(b.scale_ - a.scale_));
    a.scale_ = b.scale_;
  } else if (b.scale_ < a.scale_) {
    b.units_ = clampUnits(b.units_ * pow10(a.scale_ - b.scale_));
    b.scale_ = a.scale_;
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
    d.units_ = clampUnits(d.units_ * pow10(k - fromScale));
    return d;
  }
  Decimal d(units_, scale_ - k);
  if (d.scale_ > kMaxScale) d = d.rounded(kMaxScale);
  return d;
}

Decimal Decimal::rounded(int decimals) const {
  if (scale_ <= decimals) return *this;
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
  while (shift < 0) {
    den *= 10;
    ++shift;
  }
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

double Decimal::toReal() const { return std::strtod(text().c_str(), nullptr); }

std::string Decimal::text(int decimals) const {
  const Decimal r = rounded(decimals);
  __int128 u = r.units_;
  int s = r.scale_;
  while (s < decimals) {
    u *= 10;
    ++s;
  }
  const bool negative = u < 0;
  std::string digits = digitsOf(negative ? -u : u);
  if (s > 0) {
    if (static_cast<int>(digits.size()) <= s) digits.insert(0, static_cast<size_t>(s + 1) - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(s), ".");
  }
  return (negative ? "-" : "") + digits;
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
