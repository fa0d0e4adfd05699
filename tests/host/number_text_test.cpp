/*
 * Checks how figures become text and come back as numbers. Fixed cases pin the written form, and
 * the plain text is also compared with the decimal's own text over many generated values. Report
 * fields are then stored and read back, where the written digits, not the REAL assigned, decide
 * the value. The last tests cover decimal arithmetic and parameter texts, where whatever is no
 * number counts as 0.
 */
#include "host/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/decimal.h"
#include "host/report_field.h"

namespace host {
namespace {

TEST(RealText, PlainFifteenDigitsNoExponent) {
  struct Case {
    double value;
    const char* want;
  };
  // Past 15 significant digits the value is rounded, so 10/3 ends after fourteen 3s behind the
  // point. Negative zero loses its sign, and infinity is written as 0.
  const Case cases[] = {
      {6.97, "6.97"},
      {1100000, "1100000"},
      {0.25, "0.25"},
      {-320000, "-320000"},
      {0, "0"},
      {-0.0, "0"},
      {10.0 / 3, "3.33333333333333"},
      {1e20, "100000000000000000000"},
      {0.000125, "0.000125"},
      {6.9666666666666666, "6.96666666666667"},
      {1.0 / 0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(realText(c.value), c.want) << c.value;
}

// The plain form of a REAL is the text of its 15-digit decimal, whatever
// the path that writes it: random values of every magnitude the figures
// take, short decimals, and the bounds where the form could change.
TEST(RealText, IsTheTextOfTheFifteenDigitDecimal) {
  std::vector<double> values = {1e-4,
                                0.0001000000000000001,
                                0.00009999999999999999,
                                999999999999999.9,
                                999999999999999.0,
                                999999999999999.4,
                                1e15,
                                123456789012345.6,
                                0.1 + 0.2,
                                2.5e-5,
                                1e14 + 0.5,
                                99999.999999999995};
  // A fixed start makes every run test the same values, so a failure can be repeated.
  uint64_t state = 20141231;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly; the division by
    // 2^53 below therefore loses nothing and stays under 1.
    return state >> 11;
  };
  for (int i = 0; i < 200000; ++i) {
    const double unit = static_cast<double>(next()) / static_cast<double>(1ULL << 53);  // [0, 1)
    const int exponent = static_cast<int>(next() % 24) - 6;                             // 1e-6 .. 1e17
    values.push_back(unit * std::pow(10.0, exponent) * (next() % 2 ? 1 : -1));
    // Whole cents below 10^11 divided by 100, so amounts from 0 to 999999999.99.
    values.push_back(static_cast<double>(static_cast<int64_t>(next() % 100000000000)) / 100);  // pesos and cents
  }
  // Every mismatch is counted but only the first five are printed, so a general fault does not
  // flood the output with up to 400,000 lines.
  int differ = 0;
  for (double v : values) {
    // Zero is set apart because either sign of it must give a plain "0".
    const std::string want = v == 0 ? "0" : Decimal::fromReal(v).text();
    if (realText(v) != want && ++differ <= 5) ADD_FAILURE() << v << ": " << realText(v) << " != " << want;
  }
  EXPECT_EQ(differ, 0);
}

TEST(Picture, RoundsHalvesAwayFromZeroAndKeepsSigns) {
  struct Case {
    double value;
    Picture picture;
    const char* want;
  };
  // The picture's values are width, decimals, then the switches for grouping, blank when zero,
  // zero fill and left alignment. Rounding comes before the sign and the blank test: -0.004 at two
  // decimals becomes 0.00 without a minus, and 0.004 leaves a blank-when-zero field empty. With
  // zero fill the sign comes first and counts toward the width, as in -012.50.
  const Case cases[] = {
      {6.9666, {7, 2}, "   6.97"},
      {0.125, {7, 2}, "   0.13"},
      {-0.125, {7, 2}, "  -0.13"},
      {1.005, {7, 2}, "   1.01"},  // the REAL's 15 digits, not its binary value
      {1234.5, {12, 0}, "        1235"},
      {-1234.5, {12, 0}, "       -1235"},
      {0, {14, 2, false, true}, "              "},
      {0.004, {14, 2, false, true}, "              "},  // rounds to 0: blank
      {-0.004, {7, 2}, "   0.00"},
      {1234567.891, {13, 0, true}, "    1,234,568"},
      {12.5, {7, 2, false, false, true}, "0012.50"},
      {-12.5, {7, 2, false, false, true}, "-012.50"},
      {123456789012.0, {7, 2}, "123456789012.00"},  // too wide: every digit kept
      {10, {6, 2, false, false, false, true}, "10.00 "},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPicture(c.value, c.picture), c.want) << c.value;
}

TEST(ReportField, ReadsBackTheRoundedFigure) {
  // Blank when zero: an empty text and a stored 0 look alike, and both must read back as 0.
  ReportField base{Picture{14, 2, false, true}};
  EXPECT_EQ(base.text(), "              ");  // never stored: blank
  EXPECT_EQ(base.value(), 0);
  base = 649.994;
  EXPECT_EQ(base.text(), "        649.99");
  EXPECT_EQ(base.value(), 649.99);
  base = -20.5;
  EXPECT_EQ(base.value(), -20.5);
  base = 0;
  EXPECT_EQ(base.text(), "              ");
  ReportField whole{Picture{12, 0}};
  whole = 1234.6;
  EXPECT_EQ(whole.value(), 1235);
  EXPECT_EQ(whole.decimal().text(), "1235");
  // A figure of more digits than a number's text may have reads back as 0,
  // as its text does; one digit fewer reads back whole.
  for (const double v : {1e34, 1e33, -1e33, 123456789.125, 1e-20}) {
    // 1e-20 rounds to 0 at two decimals, so the text compared here is all blanks.
    base = v;
    EXPECT_EQ(base.value(), readPicture(base.text())) << v;
  }
  // That makes 37 digits, one more than a decimal text may have; 1e33 makes exactly 36 and is
  // still read.
  base = 1e34;  // 35 digits and two places
  EXPECT_EQ(base.value(), 0);
  base = 1e33;
  EXPECT_EQ(base.value(), 1e33);
  // The field still holds 1e33 here, so a 0 afterwards shows that the clearing removed it.
  base.clearText();
  EXPECT_EQ(base.value(), 0);
}

TEST(Decimal, ExactArithmeticOnStoredFigures) {
  // 1000.00 - 250.01 - 100 = 649.99 exactly.
  const Decimal d = Decimal::fromReal(1000.004).rounded(2) - Decimal::fromReal(250.006).rounded(2) -
                    Decimal::fromReal(99.6).rounded(0);
  // Each figure is rounded before the subtraction: 1000.004 to 1000.00, 250.006 to 250.01 and 99.6
  // to 100.
  EXPECT_EQ(d.text(2), "649.99");
  EXPECT_EQ(Decimal::divide(*Decimal::parse("333.34"), Decimal::fromReal(3), 2).text(2), "111.11");
  EXPECT_EQ(Decimal::divide(*Decimal::parse("0.05"), Decimal::fromReal(2), 2).text(2), "0.03");  // half up
  // 0.025 lies halfway, and a negative quotient rounds away from zero just as a positive one does.
  EXPECT_EQ(Decimal::divide(*Decimal::parse("-0.05"), Decimal::fromReal(2), 2).text(2), "-0.03");
  EXPECT_EQ(Decimal::divide(*Decimal::parse("300"), Decimal::fromReal(2), 2).text(2), "150.00");
  EXPECT_EQ(Decimal::divide(*Decimal::parse("1"), Decimal::fromReal(3), 4).text(4), "0.3333");
  EXPECT_EQ(Decimal::divide(*Decimal::parse("2"), Decimal::fromReal(3), 2).text(2), "0.67");
  // A large amount plus a tiny fraction keeps the amount.
  EXPECT_EQ((Decimal::fromReal(1e8) + Decimal::fromReal(5.55e-17)).text(2), "100000000.00");
  EXPECT_EQ((Decimal::fromReal(5.55e-17) - Decimal::fromReal(1e12)).text(0), "-1000000000000");
}

TEST(ParameterConversions, NotANumberIsZero) {
  struct Case {
    const char* text;
    double real;
    int32_t whole;
    double div100, mul100;
  };
  // Blanks around a number are ignored, but an exponent or trailing letters make the whole text no
  // number, so "12abc" gives 0 and not 12. The whole-number form cuts toward zero (-3.9 gives -3)
  // and returns 0 when out of range, instead of stopping at the limit.
  const Case cases[] = {
      {"25", 25, 25, 0.25, 2500},
      {" 3 ", 3, 3, 0.03, 300},
      {"No", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {"12.75", 12.75, 12, 0.1275, 1275},
      {"-3.9", -3.9, -3, -0.039, -390},
      {"150", 150, 150, 1.5, 15000},
      {"1e5", 0, 0, 0, 0},
      {"12abc", 0, 0, 0, 0},
      {"99999999999", 99999999999.0, 0, 999999999.99, 9999999999900.0},  // beyond a LONG: 0
  };
  // The comparisons are exact, so scaling by 100 must give the very double that the literal
  // denotes, such as 0.1275 for 12.75.
  for (const Case& c : cases) {
    EXPECT_EQ(textToReal(c.text), c.real) << c.text;
    EXPECT_EQ(textToWhole(c.text), c.whole) << c.text;
    EXPECT_EQ(textToRealDiv100(c.text), c.div100) << c.text;
    EXPECT_EQ(textToRealMul100(c.text), c.mul100) << c.text;
  }
}

}  // namespace
}  // namespace host
