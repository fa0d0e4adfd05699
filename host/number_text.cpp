#include "host/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "host/decimal.h"

namespace host {

std::string realText(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  return Decimal::fromReal(value).text();
}

std::string wholeText(int64_t value) { return std::to_string(value); }

namespace {
std::string groupThousands(const std::string& plain) {
  // plain: digits with an optional fraction, no sign.
  const size_t point = plain.find('.');
  const std::string whole = plain.substr(0, point);
  std::string out;
  const size_t n = whole.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(whole[i]);
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  if (point != std::string::npos) out += plain.substr(point);
  return out;
}
}  // namespace

std::string formatPicture(double value, const Picture& p) {
  const Decimal d = Decimal::fromReal(value).rounded(p.decimals);
  if (d.isZero() && p.blankWhenZero) return std::string(static_cast<size_t>(p.width), ' ');
  const bool negative = d.sign() < 0;
  std::string digits = (negative ? -d : d).text(p.decimals);
  if (p.grouping) digits = groupThousands(digits);
  const std::string sign = negative ? "-" : "";
  const size_t used = sign.size() + digits.size();
  const size_t width = static_cast<size_t>(p.width);
  if (used >= width) return sign + digits;
  if (p.zeroFill) return sign + std::string(width - used, '0') + digits;
  if (p.leftAlign) return sign + digits + std::string(width - used, ' ');
  return std::string(width - used, ' ') + sign + digits;
}

double readPicture(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != ' ' && c != ',') plain.push_back(c);
  if (plain.empty()) return 0;
  const std::optional<Decimal> d = Decimal::parse(plain);
  return d ? d->toReal() : 0;
}

double textToReal(std::string_view text) {
  const std::optional<Decimal> d = Decimal::parse(text);
  if (!d) return 0;
  const double v = d->toReal();
  return std::isfinite(v) ? v : 0;
}

int32_t textToWhole(std::string_view text) {
  const std::optional<Decimal> d = Decimal::parse(text);
  if (!d) return 0;
  const int64_t v = d->truncated();
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return 0;
  return static_cast<int32_t>(v);
}

double textToRealDiv100(std::string_view text) {
  const std::optional<Decimal> d = Decimal::parse(text);
  return d ? d->timesPowerOfTen(-2).toReal() : 0;
}

double textToRealMul100(std::string_view text) {
  const std::optional<Decimal> d = Decimal::parse(text);
  return d ? d->timesPowerOfTen(2).toReal() : 0;
}

}  // namespace host
