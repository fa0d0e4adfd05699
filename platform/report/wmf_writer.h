// One report page as a placeable Windows metafile.
//
// The page is drawn in logical units of a thousandth of an inch, the units of
// the report layout, so that a control's position goes into the metafile as
// it is: the placeable header says 1000 units to the inch and bounds the
// page at (0,0)-(width,height); the metafile sets an anisotropic mapping
// with the window origin at 0 and the window extent equal to the page.
//
// The page starts with its paper: a white rectangle over the whole page,
// without an outline (objects 0 and 1 are its pen and brush), so that a
// reader that frames a metafile by what it draws shows the whole page.
// Each text is one EXTTEXTOUT record at the control's reference point, with
// the alignment in SETTEXTALIGN (left, centre or right, top of the cell),
// its colour in SETTEXTCOLOR and its font created once per page by
// CREATEFONTINDIRECT (height = minus the size in points turned into units,
// so that the size is the em height, weight and flags from the host's style)
// and selected when it changes. Background mode is transparent. Texts arrive
// in UTF-8 and are written in Latin-1, the metafile's ANSI character set; a
// character outside Latin-1 becomes '?'.
//
// The writer keeps only the records of the page being drawn; clear() starts
// the next page with the same buffer, and writeFile() writes a page in one
// write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/report_engine.h"

namespace platform::wmf {

inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr uint16_t kUnitsPerInch = 1000;

// Record functions written (and read back by the previewer).
enum Function : uint16_t {
  META_EOF = 0x0000,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETTEXTALIGN = 0x012E,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_CREATEREGION = 0x06FF,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_RECTANGLE = 0x041B,
  META_TEXTOUT = 0x0521,
  META_EXTTEXTOUT = 0x0A32,
};

inline constexpr uint16_t MM_ANISOTROPIC = 8;
inline constexpr uint16_t TRANSPARENT = 1;
inline constexpr uint16_t TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0;

// The UTF-8 text in Latin-1; characters outside Latin-1 (and malformed
// sequences) become '?'.
std::string toLatin1(std::string_view utf8);
// Latin-1 bytes in UTF-8.
std::string fromLatin1(std::string_view latin1);

// The LOGFONT height for a size in points: minus the em height in units.
int16_t fontHeight(int points);

class PageWriter {
 public:
  PageWriter(int width, int height);

  // A text whose reference point is (x, y): its left end, centre or right
  // end, by `align`, at the top of its cell. An empty text writes nothing.
  void text(int x, int y, host::Align align, const host::Font& font, std::string_view utf8);

  // The whole metafile of the page drawn so far.
  std::vector<uint8_t> bytes() const;
  // Writes the metafile; false with the reason in `error` when it cannot.
  bool writeFile(const std::string& path, std::string& error) const;
  // Starts an empty page.
  void clear();

 private:
  void record(uint16_t function, std::initializer_list<uint16_t> words);
  void beginRecord(uint16_t function, size_t words);
  void word(uint16_t w);
  void selectFont(const host::Font& font);
  void head(uint8_t* p) const;     // the 40 bytes before the records
  void trailer(uint8_t* p) const;  // the deletions and the end record

  int width_, height_;
  std::vector<uint8_t> records_;   // from SETMAPMODE to the last text
  uint32_t maxRecord_ = 0;         // in words
  std::vector<host::Font> fonts_;  // object 2 + i is fonts_[i]
  int selected_ = -1;
  int align_ = -1;
  int32_t color_ = -1;
};

}  // namespace platform::wmf
