// Numbers as text, the host's way.
//
// realText(): the plain form of a REAL used in trace lines and in values the
// run writes back (at most 15 significant digits, a point, no exponent, no
// grouping, no trailing zeros): 6.97, 1100000, 0.25, -320000.
//
// Picture: a number picture of a given width and decimals, as report fields
// and the export file write numbers. Values are rounded to the picture's
// decimals in decimal arithmetic, a half away from zero. A figure wider than
// the picture keeps all its digits (it is never cut or replaced by marks, so
// that reading it back gives the stored number).
//
// Text-to-number conversions of parameter texts: a text that is not a plain
// decimal number converts to 0, as the parameter default "No" does; each
// conversion also says why a text was not a number of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

std::string realText(double value);
std::string wholeText(int64_t value);

struct Picture {
  int width = 0;
  int decimals = 0;
  bool grouping = false;       // thousands separated by commas
  bool blankWhenZero = false;  // a value that rounds to 0 is all blanks
  bool zeroFill = false;       // leading zeros instead of blanks
  bool leftAlign = false;      // blanks after the number instead of before
};

// The value written through the picture: exactly `width` characters unless
// the figure itself is wider. A negative value keeps its minus sign (in front
// of the zeros when zero-filled: -0012.50).
std::string formatPicture(double value, const Picture& picture);

// The value written through the picture, and the number that text reads back
// as (readPicture() of it), found without reading the text again.
struct PictureFigure {
  std::string text;
  double value;
};
PictureFigure pictureFigure(double value, const Picture& picture);

// A picture's text read back as a number: blanks and commas are ignored; a
// blank text is 0.
double readPicture(std::string_view text);

// Why a parameter text is not a number of the kind it is read as. The
// conversions below tell the first three; the reader of a parameter knows
// the range of its own kind (a 16-bit whole, a day number) and tells the
// others.
enum class NumberFault : uint8_t {
  None,
  NotANumber,     // not a plain decimal number (a comma, a letter, an exponent, blank)
  TooManyDigits,  // a plain decimal number of more than 36 digits
  Fraction,       // a whole number is read, and the text has a fraction (cut toward zero)
  OutOfRange,     // beyond the range of the kind
  NotADate,       // a day number that is no date
};

template <class T>
struct Converted {
  T value;
  NumberFault fault;
};

// Parameter conversions, each in one pass over the text: a text that is not
// a number (or has more than 36 digits) converts to 0.
Converted<double> convertReal(std::string_view text);
// The whole part (cut toward zero); 0 when outside the 32-bit range.
Converted<int32_t> convertWhole(std::string_view text);
// Converted as a decimal number, then divided (multiplied) by 100 in decimal.
Converted<double> convertRealDiv100(std::string_view text);
Converted<double> convertRealMul100(std::string_view text);

// The same, the value alone.
inline double textToReal(std::string_view text) { return convertReal(text).value; }
inline int32_t textToWhole(std::string_view text) { return convertWhole(text).value; }
inline double textToRealDiv100(std::string_view text) { return convertRealDiv100(text).value; }
inline double textToRealMul100(std::string_view text) { return convertRealMul100(text).value; }

}  // namespace host
