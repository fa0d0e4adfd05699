/*
 * Checks texts of a bounded length: how they are cut and padded when stored, and which differences
 * a comparison overlooks.
 */
#include "host/fixed_text.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(FixedText, PadsCutsAndComparesWithoutTrailingBlanks) {
  FixedText<4> code("AG");
  EXPECT_EQ(code.full(), "AG  ");
  EXPECT_EQ(code.trimmed(), "AG");
  EXPECT_TRUE(code == "AG");
  EXPECT_TRUE(code == "AG      ");
  EXPECT_FALSE(code == " AG");  // leading blanks always count

  FixedText<1> flag("Si");
  EXPECT_EQ(flag.full(), "S");  // a one-letter switch keeps the first letter
  FixedText<1> unset("No");
  EXPECT_EQ(unset.full(), "N");

  FixedText<3> blank;
  EXPECT_EQ(blank.full(), "   ");
  EXPECT_TRUE(blank.blank());
  EXPECT_TRUE(blank == "");
}

TEST(FixedText, SwitchesIgnoreCaseUnlessExact) {
  struct Case {
    const char* stored;
    const char* word;
    bool is, isExactly;
  };
  // Both comparisons drop trailing blanks, so "S " matches even exactly; only the case of letters
  // separates them. The whole word must match: in a field of 20, "Si" is not "S", though a field
  // of 1 would have cut it to "S".
  const Case cases[] = {
      {"S", "S", true, true},    {"s", "S", true, false},         {" S", "S", false, false}, {"S ", "S", true, true},
      {"Si", "S", false, false}, {"Legal", "LEGAL", true, false}, {"", "", true, true},
  };
  for (const Case& c : cases) {
    FixedText<20> t(c.stored);
    EXPECT_EQ(t.is(c.word), c.is) << "'" << c.stored << "' is '" << c.word << "'";
    EXPECT_EQ(t.isExactly(c.word), c.isExactly) << "'" << c.stored << "' exactly '" << c.word << "'";
  }
}

TEST(ShortText, CutsButDoesNotPad) {
  // The cut at 4 falls before the ñ, so the result does not depend on how that letter is encoded.
  ShortText<4> mode("Si señor");
  EXPECT_EQ(mode.full(), "Si s");
  ShortText<4> s("S");
  EXPECT_EQ(s.full(), "S");
  EXPECT_TRUE(s.is("s"));
}

}  // namespace
}  // namespace host
