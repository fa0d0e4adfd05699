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
// decimal number converts to 0, as the parameter default "No" does.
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

// A picture's text read back as a number: blanks and commas are ignored; a
// blank text is 0.
double readPicture(std::string_view text);

// Parameter conversions. A text that is not a number gives 0.
double textToReal(std::string_view text);
// The whole part (cut toward zero); 0 when outside the 32-bit range.
int32_t textToWhole(std::string_view text);
// Converted as a decimal number, then divided (multiplied) by 100 in decimal.
double textToRealDiv100(std::string_view text);
double textToRealMul100(std::string_view text);

}  // namespace host
