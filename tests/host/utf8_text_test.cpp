#include "host/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace host::utf8 {
namespace {

// What counts as one character, and where a cut of three characters falls.
// A byte that starts no well-formed character is one character by itself
// and is kept as it is.
TEST(Utf8Text, CountsCodePointsAndStrayBytesOneEach) {
  struct Case {
    const char* name;
    std::string text;
    size_t characters;
    std::string firstThree;
  };
  const Case cases[] = {
      {"ascii", "ABCDE", 5, "ABC"},
      {"empty", "", 0, ""},
      {"two-byte letters", "\xC3\x81\xC3\x91O\xC3\x91", 4, "\xC3\x81\xC3\x91O"},  // ÁÑOÑ
      {"three-byte euro", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 4,
       "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"four-byte character",
       "A\xF0\x9F\x98\x80"
       "BC",
       4,
       "A\xF0\x9F\x98\x80"
       "B"},
      {"combining accent is its own character",
       "A\xCC\x81"
       "BC",
       4,
       "A\xCC\x81"
       "B"},
      {"lone first byte before a letter",
       "AB\xC3"
       "CD",
       5, "AB\xC3"},
      {"lone first byte at the end", "AB\xC3", 3, "AB\xC3"},
      {"cut-off three-byte character", "A\xE2\x82", 3, "A\xE2\x82"},
      {"stray continuation bytes", "\x81\x82\x83\x84", 4, "\x81\x82\x83"},
      {"overlong form",
       "\xC0\xAF"
       "AB",
       4,
       "\xC0\xAF"
       "A"},
      {"surrogate",
       "\xED\xA0\x80"
       "A",
       4, "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 4, "\xF4\x90\x80"},
      {"Latin-1 byte",
       "PE\xD1"
       "A",
       4, "PE\xD1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.characters, characterCount(c.text)) << c.name;
    EXPECT_EQ(c.firstThree, cut(c.text, 3)) << c.name;
  }
}

TEST(Utf8Text, TakesCharactersFromAPosition) {
  const std::string tabc =
      "12345\xC3\x91"
      "ABC"
      "XYZ";  // characters 6 to 9: ÑABC
  EXPECT_EQ(
      "\xC3\x91"
      "ABC",
      characters(tabc, 5, 4));
  EXPECT_EQ("XYZ", characters(tabc, 9, 100));
  EXPECT_EQ("", characters(tabc, 20, 4));
}

}  // namespace
}  // namespace host::utf8
