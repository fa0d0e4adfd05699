#include "host/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "host/decimal.h"

namespace host {

std::string realText(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  // Between these bounds the shortest text of the value rounded to 15
  // significant digits has no exponent (unless rounding carries it to 10^15):
  // the decimal's text, at a fraction of its cost (a traced employee writes
  // some 150 of these).
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e15) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (res.ec == std::errc() && std::find(buf, res.ptr, 'e') == res.ptr) return std::string(buf, res.ptr);
  }
  return Decimal::fromReal(value).text();
}

std::string wholeText(int64_t value) { return std::to_string(value); }

PictureFigure pictureFigure(double value, const Picture& p) {
  const Decimal d = Decimal::fromReal(value).rounded(p.decimals);
  const size_t width = static_cast<size_t>(p.width);
  if (d.isZero() && p.blankWhenZero) return {std::string(width, ' '), 0};
  const bool negative = d.sign() < 0;
  // The plain figure: digits with an optional fraction, no sign.
  const std::string digits = (negative ? -d : d).text(p.decimals);
  const size_t point = digits.find('.');
  const size_t whole = point == std::string::npos ? digits.size() : point;
  const size_t commas = p.grouping && whole > 0 ? (whole - 1) / 3 : 0;
  const size_t used = (negative ? 1 : 0) + digits.size() + commas;
  const size_t pad = used >= width ? 0 : width - used;
  // Blanks, then the figure written over them: before the padding blanks,
  // or after them (right-aligned), or after the sign and the padding zeros.
  PictureFigure figure{std::string(used + pad, ' '), 0};
  char* o = figure.text.data();
  if (!p.zeroFill && !p.leftAlign) o += pad;
  if (negative) *o++ = '-';
  if (p.zeroFill) o = std::fill_n(o, pad, '0');
  for (size_t i = 0; i < whole; ++i) {
    *o++ = digits[i];
    const size_t left = whole - 1 - i;
    if (commas > 0 && left > 0 && left % 3 == 0) *o++ = ',';
  }
  std::copy(digits.begin() + static_cast<std::ptrdiff_t>(whole), digits.end(), o);
  // The text holds d's own digits: read back, it is d itself, unless it has
  // more digits than a text may have to be a number (Decimal::parse).
  const size_t figures = digits.size() - (point == std::string::npos ? 0 : 1);
  figure.value = figures <= static_cast<size_t>(Decimal::kMostDigits) ? d.toReal() : readPicture(figure.text);
  return figure;
}

std::string formatPicture(double value, const Picture& p) { return pictureFigure(value, p).text; }

double readPicture(std::string_view text) {
  // The figure without its blanks and commas, on the stack when it fits.
  char small[64];
  std::string large;
  char* plain = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    plain = large.data();
  }
  size_t n = 0;
  for (char c : text)
    if (c != ' ' && c != ',') plain[n++] = c;
  if (n == 0) return 0;
  const std::optional<Decimal> d = Decimal::parse(std::string_view(plain, n));
  return d ? d->toReal() : 0;
}

namespace {

// Why Decimal::parse() gave no number: a plain decimal text of too many
// digits, or no plain decimal text at all. Only called on that failure.
NumberFault whyNoNumber(std::string_view t) {
  size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return NumberFault::NotANumber;
  const size_t n = t.find_last_not_of(' ') + 1;
  if (t[i] == '+' || t[i] == '-') ++i;
  bool point = false, digit = false;
  for (; i < n; ++i) {
    if (t[i] == '.' && !point)
      point = true;
    else if (t[i] >= '0' && t[i] <= '9')
      digit = true;
    else
      return NumberFault::NotANumber;
  }
  return digit ? NumberFault::TooManyDigits : NumberFault::NotANumber;
}

Converted<double> realOf(const std::optional<Decimal>& d, std::string_view text, int powerOfTen) {
  if (!d) return {0, whyNoNumber(text)};
  const double v = (powerOfTen == 0 ? *d : d->timesPowerOfTen(powerOfTen)).toReal();
  if (!std::isfinite(v)) return {0, NumberFault::OutOfRange};
  return {v, NumberFault::None};
}

}  // namespace

Converted<double> convertReal(std::string_view text) { return realOf(Decimal::parse(text), text, 0); }

Converted<int32_t> convertWhole(std::string_view text) {
  const std::optional<Decimal> d = Decimal::parse(text);
  if (!d) return {0, whyNoNumber(text)};
  const int64_t v = d->truncated();
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
    return {0, NumberFault::OutOfRange};
  // A parsed text holds only digits after its point: any but 0 is a fraction.
  const size_t point = text.find('.');
  const bool fraction =
      point != std::string_view::npos && text.find_first_of("123456789", point) != std::string_view::npos;
  return {static_cast<int32_t>(v), fraction ? NumberFault::Fraction : NumberFault::None};
}

Converted<double> convertRealDiv100(std::string_view text) { return realOf(Decimal::parse(text), text, -2); }

Converted<double> convertRealMul100(std::string_view text) { return realOf(Decimal::parse(text), text, 2); }

}  // namespace host
