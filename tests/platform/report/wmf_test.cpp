// Page images: what the metafile holds, read back by libwmf's wmf2svg and by
// the previewer's own reader.
#include "platform/report/wmf_writer.h"

#include <gtest/gtest.h>

#include "platform/report/wmf_reader.h"
#include "tests/output/readers.h"

namespace {

using platform::wmf::PageWriter;

// Reads two bytes with the low one first, so D7 CD gives 0xCDD7. There is no bounds check: the
// caller must make sure that at + 1 lies inside the data.
uint16_t u16(const std::vector<uint8_t>& d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
// The high half is widened to 32 bits before the shift; as a signed int, a value from 0x8000 up
// would overflow.
uint32_t u32(const std::vector<uint8_t>& d, size_t at) { return u16(d, at) | (uint32_t{u16(d, at + 2)} << 16); }

TEST(Latin1, ConvertsFromUtf8AndBack) {
  struct Case {
    const char* utf8;
    const char* latin1;
  };
  // A \x escape takes in every hex digit that follows, so a letter from a to f right after one
  // would need the string split in two. A character outside Latin-1, such as the three-byte €,
  // becomes a single "?", as does a broken sequence, and the text after it is kept.
  const Case cases[] = {
      {"Cálculo", "C\xE1lculo"},     {"Página", "P\xE1gina"},  {"Nómina :", "N\xF3mina :"},
      {"Deducción", "Deducci\xF3n"}, {"AÑO ü", "A\xD1O \xFC"}, {"plain 1,234.00", "plain 1,234.00"},
      {"euro €", "euro ?"},          {"bad \xC3", "bad ?"},    {"\xFFx", "?x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.latin1, platform::wmf::toLatin1(c.utf8)) << c.utf8;
  }
  EXPECT_EQ("Retención", platform::wmf::fromLatin1("Retenci\xF3n"));
}

TEST(PageWriter, PlaceableHeaderAndRecordSizes) {
  PageWriter w(11000, 8500);
  w.text(100, 200, host::Align::Left, host::Font{}, "abc");
  const std::vector<uint8_t> d = w.bytes();
  // The 22-byte placeable header and the 18-byte metafile header make 40 bytes, the least that the
  // fixed offsets below may read.
  ASSERT_GE(d.size(), 40u);
  EXPECT_EQ(0x9AC6CDD7u, u32(d, 0));
  EXPECT_EQ(11000, u16(d, 10));  // right
  EXPECT_EQ(8500, u16(d, 12));   // bottom
  EXPECT_EQ(1000, u16(d, 14));   // units per inch
  uint16_t checksum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, and is stored in the eleventh, at
  // byte 20.
  for (size_t i = 0; i < 20; i += 2) checksum ^= u16(d, i);
  EXPECT_EQ(checksum, u16(d, 20));
  // The header's size (in words) covers the whole metafile after the placeable header.
  EXPECT_EQ((d.size() - 22) / 2, u32(d, 22 + 6));
  // The records chain to an end record exactly at the end of the file.
  size_t at = 22 + 18;
  uint32_t largest = 0;
  // Each record starts with its size in 16-bit words, header included, followed by its function
  // number. Function 0 marks the end record, and the loop stops on it without stepping past, so at
  // then points to its start.
  while (at + 6 <= d.size()) {
    const uint32_t words = u32(d, at);
    largest = std::max(largest, words);
    if (u16(d, at + 4) == 0) break;
    at += words * 2;
  }
  // The end record is three words, 6 bytes, and nothing may follow it.
  EXPECT_EQ(d.size(), at + 6);
  EXPECT_EQ(largest, u32(d, 22 + 12));
}

// Keeps full copies of what the page reader hands over, so the frame and texts can be checked
// after readPage has returned.
class Reader final : public platform::wmf::TextSink {
 public:
  void frame(const platform::wmf::PageFrame& f) override { frame_ = f; }
  void text(const platform::wmf::PageText& t) override {
    texts.push_back({t.x, t.y, t.align, t.color, *t.font, std::string(t.latin1)});
  }
  struct Text {
    int x, y;
    uint16_t align;
    int32_t color;
    platform::wmf::LogFont font;
    std::string latin1;
  };
  platform::wmf::PageFrame frame_;
  std::vector<Text> texts;
};

TEST(PageWriter, TextsReadBackWithFontAlignAndColour) {
  PageWriter w(11000, 8500);
  host::Font bold{"Courier New", 10, 0x0000FF, 700 | host::kFontItalic};
  w.text(1000, 100, host::Align::Left, host::Font{}, "Nómina :");
  w.text(5000, 200, host::Align::Center, bold, "centre");
  w.text(9000, 300, host::Align::Right, host::Font{}, "1,234.50");
  w.text(9000, 400, host::Align::Right, host::Font{}, "");  // nothing written
  Reader r;
  std::string error;
  ASSERT_TRUE(platform::wmf::readPage(w.bytes(), r, error)) << error;
  EXPECT_EQ(11000, r.frame_.windowWidth);
  EXPECT_EQ(8500, r.frame_.windowHeight);
  ASSERT_EQ(3u, r.texts.size());
  EXPECT_EQ("N\xF3mina :", r.texts[0].latin1);
  EXPECT_EQ(1000, r.texts[0].x);
  EXPECT_EQ(100, r.texts[0].y);
  EXPECT_EQ(platform::wmf::TA_LEFT, r.texts[0].align);
  EXPECT_EQ("Arial", r.texts[0].font.face);
  // 7 * 1000 / 72 = 97.2, rounded to 97; the 10-point font below gives 138.9, so 139.
  EXPECT_EQ(-97, r.texts[0].font.height);  // 7 points in thousandths of an inch
  EXPECT_EQ(platform::wmf::TA_CENTER, r.texts[1].align);
  EXPECT_EQ("Courier New", r.texts[1].font.face);
  EXPECT_EQ(-139, r.texts[1].font.height);
  EXPECT_EQ(700, r.texts[1].font.weight);
  EXPECT_TRUE(r.texts[1].font.italic);
  EXPECT_EQ(0x0000FF, r.texts[1].color);
  EXPECT_EQ(platform::wmf::TA_RIGHT, r.texts[2].align);
  EXPECT_EQ("Arial", r.texts[2].font.face);  // the first font selected again
  EXPECT_EQ(0, r.texts[2].color);
}

TEST(PageReader, RejectsADamagedPage) {
  PageWriter w(11000, 8500);
  w.text(1000, 100, host::Align::Left, host::Font{}, "text");
  std::vector<uint8_t> d = w.bytes();
  // The end record is the last 6 bytes. The text record before it is still whole, yet no text may
  // reach the sink: the reader has to accept the page before handing any of it out.
  d.resize(d.size() - 6);  // no end record
  Reader r;
  std::string error;
  EXPECT_FALSE(platform::wmf::readPage(d, r, error));
  EXPECT_TRUE(r.texts.empty()) << "a damaged page gives no part of itself";
  // This breaks the first byte of the placeable key. The page still lacks its end record too, and
  // the error shows that the header is judged first.
  d[0] = 0;
  EXPECT_FALSE(platform::wmf::readPage(d, r, error));
  EXPECT_EQ("no es un metarchivo WMF con encabezado de ubicación", error);
}

TEST(PageWriter, Wmf2svgOpensThePageAndPlacesItsTexts) {
  readers::TempDir dir;
  PageWriter w(11000, 8500);
  w.text(1100, 1000, host::Align::Left, host::Font{}, "Cálculo Semestral");
  // The run of four blanks must come through to the SVG unchanged.
  w.text(5500, 2000, host::Align::Center, host::Font{"Arial", 8, 0, 700}, "Página    1");
  w.text(9900, 3000, host::Align::Right, host::Font{"Times New Roman", 7, 0, 400}, "1,234,567");
  std::string error;
  ASSERT_TRUE(w.writeFile(dir / "p.wmf", error)) << error;
  int status = -1;
  const std::string svg = readers::wmfSvg(dir / "p.wmf", &status);
  ASSERT_EQ(0, status) << svg;
  EXPECT_NE(std::string::npos, svg.find("<svg width=\"662\" height=\"512\""));  // the page, 11 by 8.5 inches
  EXPECT_EQ((std::vector<std::string>{"C\xE1lculo Semestral", "P\xE1gina    1", "1,234,567"}), readers::svgTexts(svg));
  // The first text starts at 1.1 inch of 11: a tenth of the image's width.
  const std::vector<double> xs = readers::svgTextXs(svg);
  ASSERT_EQ(3u, xs.size());
  // 1100 * 662 / 11000 = 66.2 pixels.
  EXPECT_NEAR(66.2, xs[0], 0.5);
  // The x in the SVG is where the text starts. Its right end belongs at 9900 * 662 / 11000 =
  // 595.8, so the start must lie to the left of that.
  EXPECT_LT(xs[2], 9900 * 662 / 11000.0) << "right-aligned: the text ends at its point";
  EXPECT_NE(std::string::npos, svg.find("font-weight:bold")) << svg;
}

}  // namespace
