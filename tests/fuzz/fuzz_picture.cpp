// Number pictures and report fields on any values and texts. The input gives
// a picture (width, decimals, switches), a REAL (any bits: infinities, NaN,
// subnormals), and a text.
//
// Properties besides not crashing:
// - the value written through the picture is at least `width` characters,
//   exactly `width` when the figure fits, all blanks when blank-when-zero and
//   the value rounds to 0;
// - reading it back gives the value rounded to the picture's decimals (a
//   wide figure keeps all its digits); a report field stores and reads back
//   the same, as a REAL and as a decimal. Only for figures of fewer than 30
//   digits, decimals included: a decimal text of more than 36 digits is no
//   number (Decimal::parse), so a figure that wide reads back as 0; no
//   amount comes near;
// - any text reads back as a finite number, and as 0 when it is no number;
// - the decimal arithmetic that works with read-back figures (sums,
//   differences, quotients, powers of ten) takes the stored figure and the
//   text's number in any size without overflowing, and a sum is the same
//   either way round.
#include <cmath>
#include <optional>
#include <string>

#include "host/decimal.h"
#include "host/number_text.h"
#include "host/report_field.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using fuzz::visible;

std::string describe(double v, const host::Picture& p, const std::string& shown) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return std::string(buf) + " width " + std::to_string(p.width) + " decimals " + std::to_string(p.decimals) +
         (p.grouping ? " grouping" : "") + (p.blankWhenZero ? " blank" : "") + (p.zeroFill ? " zeros" : "") +
         (p.leftAlign ? " left" : "") + " -> '" + shown + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  host::Picture p;
  p.width = in.byte() % 41;
  // The report's pictures have 0 to 2 decimals; a few more are tried.
  p.decimals = in.byte() % 7;
  const uint8_t flags = in.byte();
  p.grouping = flags & 1;
  p.blankWhenZero = flags & 2;
  p.zeroFill = flags & 4;
  p.leftAlign = flags & 8;
  const double v = in.real();
  const std::string text = in.rest();

  const std::string shown = host::formatPicture(v, p);
  const host::Decimal rounded = host::Decimal::fromReal(v).rounded(p.decimals);
  const std::string what = describe(v, p, shown);
  FUZZ_CHECK(shown.size() >= static_cast<size_t>(p.width), what);
  if (shown.size() > static_cast<size_t>(p.width)) FUZZ_CHECK(shown.front() != ' ' && shown.back() != ' ', what);
  if (p.blankWhenZero && rounded.isZero()) FUZZ_CHECK(shown == std::string(static_cast<size_t>(p.width), ' '), what);
  const double read = host::readPicture(shown);
  FUZZ_CHECK(std::isfinite(read), what);
  // Not finite: written as 0.
  const bool readable = !std::isfinite(v) || std::fabs(v) < std::pow(10.0, 29 - p.decimals);
  if (readable) FUZZ_CHECK(read == rounded.toReal(), what);

  host::ReportField field(p);
  FUZZ_CHECK(field.value() == 0 && field.decimal().isZero(), what);
  field = v;
  FUZZ_CHECK(field.text() == shown, what);
  FUZZ_CHECK(field.value() == read, what);
  if (readable) FUZZ_CHECK(field.decimal() == rounded, what + " decimal " + field.decimal().text());

  const double fromText = host::readPicture(text);
  FUZZ_CHECK(std::isfinite(fromText), visible(text));
  std::string plain;
  for (char c : text)
    if (c != ' ' && c != ',') plain.push_back(c);
  const std::optional<host::Decimal> number = host::Decimal::parse(plain);
  if (!number) {
    FUZZ_CHECK(fromText == 0, visible(text));
    return 0;
  }
  const host::Decimal a = field.decimal(), b = *number;
  FUZZ_CHECK(a + b == b + a, what + " + " + b.text());
  const int places = p.decimals;
  for (const host::Decimal& d :
       {a + b, a - b, b - a, host::Decimal::divide(a, b, places), host::Decimal::divide(b, a, places),
        b.timesPowerOfTen(places), b.timesPowerOfTen(-places), b.rounded(places)})
    FUZZ_CHECK(std::isfinite(d.toReal()) && !d.text(places).empty(), what + " with " + b.text());
  return 0;
}
