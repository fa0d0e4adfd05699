// Reads a page image back: the placeable header, the mapping and every text
// with the font, alignment and colour in effect when it is drawn. It knows
// the records that PageWriter writes (and TEXTOUT); any other record is
// passed over, so a page stays readable when a record is added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::wmf {

struct LogFont {
  int16_t height = 0;  // negative: the em height in logical units
  int16_t weight = 400;
  bool italic = false, underline = false, strikeout = false;
  std::string face;  // Latin-1
};

struct PageText {
  int x = 0, y = 0;               // logical units
  uint16_t align = 0;             // TA_ flags
  int32_t color = 0;              // 0x00BBGGRR
  const LogFont* font = nullptr;  // never null: a default font when none is selected
  std::string_view latin1;
};

struct PageFrame {
  int left = 0, top = 0, right = 0, bottom = 0;  // bounding box, in units
  int unitsPerInch = 0;
  int windowX = 0, windowY = 0;           // window origin
  int windowWidth = 0, windowHeight = 0;  // window extent (0 = not set)
};

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Called once per page: before its first text (at its end when it has none).
  virtual void frame(const PageFrame& frame) = 0;
  virtual void text(const PageText& text) = 0;
};

// Reads the metafile in `data`. False with the reason in `error`, and no
// call of the sink, when it is not a placeable metafile, a record runs past
// its end or the end record is missing.
bool readPage(const std::vector<uint8_t>& data, TextSink& sink, std::string& error);
// Reads a file into `data`; false with the reason in `error`.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& data, std::string& error);

}  // namespace platform::wmf
