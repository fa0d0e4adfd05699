// The page-image writer on any texts, fonts and positions, read back by the
// previewer's reader. The input gives the page size, then a series of
// texts, each with its position, alignment and font; a text whose first
// byte is a multiple of 16 starts a new page first (PageWriter::clear).
//
// Properties besides not crashing:
// - the page written reads back as a placeable metafile framing the page
//   (sizes beyond 16 bits clamped), at 1000 units to the inch;
// - every text that is not empty in Latin-1 reads back, in order, with its
//   Latin-1 bytes, its position (clamped to 16 bits), alignment, colour and
//   font (height, weight, flags, a face of at most 31 bytes);
// - Latin-1 written as UTF-8 converts back to the same bytes.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/report/wmf_reader.h"
#include "platform/report/wmf_writer.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

namespace wmf = platform::wmf;
using fuzz::visible;

int clamp16(int v) { return std::clamp(v, -32768, 32767); }

struct Expected {
  int x, y;
  uint16_t align;
  int32_t color;
  int16_t height, weight;
  bool italic, underline, strikeout;
  std::string face, latin1;
};

struct Collected : wmf::TextSink {
  int frames = 0;
  wmf::PageFrame frameSeen;
  std::vector<Expected> texts;
  void frame(const wmf::PageFrame& f) override {
    ++frames;
    frameSeen = f;
  }
  void text(const wmf::PageText& t) override {
    texts.push_back({t.x, t.y, t.align, t.color, t.font->height, t.font->weight, t.font->italic, t.font->underline,
                     t.font->strikeout, t.font->face, std::string(t.latin1)});
  }
};

std::string show(const Expected& e) {
  return std::to_string(e.x) + "," + std::to_string(e.y) + " align " + std::to_string(e.align) + " colour " +
         std::to_string(e.color) + " font " + std::to_string(e.height) + "/" + std::to_string(e.weight) + "/" +
         std::to_string(e.italic) + std::to_string(e.underline) + std::to_string(e.strikeout) + " '" + visible(e.face) +
         "' text '" + visible(e.latin1) + "'";
}

bool same(const Expected& a, const Expected& b) {
  return a.x == b.x && a.y == b.y && a.align == b.align && a.color == b.color && a.height == b.height &&
         a.weight == b.weight && a.italic == b.italic && a.underline == b.underline && a.strikeout == b.strikeout &&
         a.face == b.face && a.latin1 == b.latin1;
}

void checkPage(const wmf::PageWriter& page, int width, int height, const std::vector<Expected>& want) {
  Collected got;
  std::string error;
  const bool read = wmf::readPage(page.bytes(), got, error);
  FUZZ_CHECK(read, error);
  FUZZ_CHECK(got.frames == 1, std::to_string(got.frames) + " frames");
  const wmf::PageFrame& f = got.frameSeen;
  FUZZ_CHECK(f.left == 0 && f.top == 0 && f.right == clamp16(width) && f.bottom == clamp16(height) &&
                 f.unitsPerInch == 1000 && f.windowWidth == clamp16(width) && f.windowHeight == clamp16(height),
             std::to_string(width) + "x" + std::to_string(height));
  FUZZ_CHECK(got.texts.size() == want.size(),
             std::to_string(got.texts.size()) + " texts read, " + std::to_string(want.size()) + " written");
  for (size_t i = 0; i < want.size(); ++i)
    FUZZ_CHECK(same(got.texts[i], want[i]), "read " + show(got.texts[i]) + "\n  wrote " + show(want[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int width = in.s32();
  const int height = in.s32();
  wmf::PageWriter page(width, height);
  std::vector<Expected> want;
  while (in.left() > 0) {
    const uint8_t op = in.byte();
    if (op % 16 == 0) {
      page.clear();
      want.clear();
    }
    const int x = in.s32();
    const int y = in.s32();
    const host::Align align = op % 3 == 0 ? host::Align::Left : op % 3 == 1 ? host::Align::Center : host::Align::Right;
    host::Font font;
    font.typeface = in.text();
    font.size = in.s32();
    font.color = in.s32();
    font.style = in.s32();
    const std::string utf8 = in.text();

    const std::string back = wmf::toLatin1(wmf::fromLatin1(utf8));
    FUZZ_CHECK(back == utf8, visible(utf8) + " came back as " + visible(back));

    page.text(x, y, align, font, utf8);
    const std::string latin1 = wmf::toLatin1(utf8);
    if (latin1.empty()) continue;
    std::string face = wmf::toLatin1(font.typeface).substr(0, 31);
    face = face.substr(0, face.find('\0'));
    const uint16_t ta = align == host::Align::Left     ? wmf::TA_LEFT
                        : align == host::Align::Center ? wmf::TA_CENTER
                                                       : wmf::TA_RIGHT;
    want.push_back({clamp16(x), clamp16(y), ta, font.color < 0 ? 0 : font.color & 0x00FFFFFF,
                    wmf::fontHeight(font.size), static_cast<int16_t>(font.style & 0x0FFF),
                    (font.style & host::kFontItalic) != 0, (font.style & host::kFontUnderline) != 0,
                    (font.style & host::kFontStrikeout) != 0, face, latin1});
  }
  checkPage(page, width, height, want);
  return 0;
}
