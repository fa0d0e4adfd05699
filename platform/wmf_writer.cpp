/*
 * Writes one page as a placeable Windows metafile. PageWriter collects the drawing records in
 * memory: clear() lays down the coordinate setup and a white paper, and each text() call adds what
 * it needs of font, alignment and colour before the string. The last values written are
 * remembered, so unchanged state is not repeated. bytes() wraps the records in headers, object
 * deletions and an end record without altering them, and writeFile() saves the result. Text comes
 * in as UTF-8 and is stored as Latin-1.
 */
#include "platform/wmf_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::wmf {

namespace {

// Colour is compared too, so the same face in two colours takes two font objects.
bool sameFont(const host::Font& a, const host::Font& b) {
  return a.typeface == b.typeface && a.size == b.size && a.color == b.color && a.style == b.style;
}

// Low byte first, as metafiles require, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>(w >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}
constexpr int kFirstFont = 2;  // objects 0 and 1: the paper's pen and brush

// Coordinates are signed 16-bit. Limiting them keeps a large value at the edge instead of letting
// it wrap to the opposite sign: 40000 becomes 32767.
uint16_t clamp16(int v) {
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

}  // namespace

// Yields one byte for each decoded character, with '?' for those above 0xFF. For "ñ", bytes C3 B1,
// the lead gives 3 and the next 0x31, so (3 << 6) | 0x31 = 0xF1.
std::string toLatin1(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    // A sequence cut off by the end of the string fails here, before its missing bytes could be
    // read.
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Skips one byte only, so decoding resumes at the very next byte and a valid character after a
    // broken one is kept.
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    i += n;
  }
  return out;
}

std::string fromLatin1(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // Latin-1 codes equal the first 256 code points, so two bytes are enough: 0xF1 becomes C3
      // B1.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A negative height asks GDI for the character height rather than the cell height. 72 points give
// exactly minus kUnitsPerInch.
int16_t fontHeight(int points) {
  return static_cast<int16_t>(-std::lround(points * static_cast<double>(kUnitsPerInch) / 72.0));
}

PageWriter::PageWriter(int width, int height) : width_(width), height_(height) { clear(); }

void PageWriter::clear() {
  records_.clear();
  maxRecord_ = 0;
  // Fonts are forgotten along with the records that created them. The values of -1 match no real
  // index, alignment or colour, so the first text writes all three.
  fonts_.clear();
  selected_ = -1;
  align_ = -1;
  color_ = -1;
  record(META_SETMAPMODE, {MM_ANISOTROPIC});
  record(META_SETWINDOWORG, {0, 0});  // y, x
  // Metafile parameters run in the reverse order of the GDI call, so height comes before width.
  record(META_SETWINDOWEXT, {clamp16(height_), clamp16(width_)});
  record(META_SETBKMODE, {TRANSPARENT, 0});
  // The paper: object 0 a pen that draws nothing, object 1 a white brush.
  record(META_CREATEPENINDIRECT, {5 /*PS_NULL*/, 0, 0, 0, 0});
  record(META_CREATEBRUSHINDIRECT, {0 /*BS_SOLID*/, 0xFFFF, 0x00FF, 0});
  record(META_SELECTOBJECT, {0});
  record(META_SELECTOBJECT, {1});
  record(META_RECTANGLE, {clamp16(height_), clamp16(width_), 0, 0});  // bottom, right, top, left
}

// The size counts words and includes 3 for the size and function fields; one parameter gives 4.
// The caller must then write exactly `words` words, or a reader loses its place in the records
// that follow.
void PageWriter::beginRecord(uint16_t function, size_t words) {
  const auto size = static_cast<uint32_t>(3 + words);
  if (size > maxRecord_) maxRecord_ = size;
  put32(records_, size);
  put16(records_, function);
}

void PageWriter::word(uint16_t w) { put16(records_, w); }

void PageWriter::record(uint16_t function, std::initializer_list<uint16_t> words) {
  beginRecord(function, words.size());
  for (uint16_t w : words) word(w);
}

// Object numbers follow creation order, because nothing is deleted before the end of the page. The
// first font is therefore 2, and its place in fonts_ gives the number.
void PageWriter::selectFont(const host::Font& font) {
  int index = -1;
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (sameFont(fonts_[i], font)) index = kFirstFont + static_cast<int>(i);
  if (index < 0) {
    // LOGFONT: 9 words of numbers and flags, then a 32-byte face name.
    index = kFirstFont + static_cast<int>(fonts_.size());
    fonts_.push_back(font);
    beginRecord(META_CREATEFONTINDIRECT, 9 + 16);
    // The low 12 bits of the style hold the weight; the flags are tested separately below.
    const int weight = font.style & 0x0FFF;
    word(static_cast<uint16_t>(fontHeight(font.size)));
    word(0);  // width: the face's own
    word(0);  // escapement
    word(0);  // orientation
    word(static_cast<uint16_t>(weight));
    const uint8_t italic = (font.style & host::kFontItalic) ? 1 : 0;
    const uint8_t underline = (font.style & host::kFontUnderline) ? 1 : 0;
    const uint8_t strikeout = (font.style & host::kFontStrikeout) ? 1 : 0;
    word(static_cast<uint16_t>(italic | (underline << 8)));
    word(static_cast<uint16_t>(strikeout | (0 /*ANSI_CHARSET*/ << 8)));
    word(0);  // output and clipping precision: default
    word(0);  // quality and pitch and family: default, the face name decides
    char face[32] = {};
    const std::string latin = toLatin1(font.typeface);
    // At most 31 bytes are copied, so the zeroed array keeps its terminator.
    std::memcpy(face, latin.data(), std::min<size_t>(latin.size(), 31));
    for (int i = 0; i < 32; i += 2)
      word(static_cast<uint16_t>(static_cast<uint8_t>(face[i]) | (static_cast<uint8_t>(face[i + 1]) << 8)));
  }
  if (index != selected_) {
    record(META_SELECTOBJECT, {static_cast<uint16_t>(index)});
    selected_ = index;
  }
}

void PageWriter::text(int x, int y, host::Align align, const host::Font& font, std::string_view utf8) {
  const std::string latin = toLatin1(utf8);
  // Returns before any state is touched, so an empty string leaves no record behind.
  if (latin.empty()) return;
  selectFont(font);
  const int ta = TA_TOP | (align == host::Align::Right ? TA_RIGHT : align == host::Align::Center ? TA_CENTER : TA_LEFT);
  if (ta != align_) {
    record(META_SETTEXTALIGN, {static_cast<uint16_t>(ta), 0});
    align_ = ta;
  }
  // A colour below 0 (the host's "no colour") is drawn in black.
  const int32_t color = font.color < 0 ? 0 : font.color & 0x00FFFFFF;
  if (color != color_) {
    record(META_SETTEXTCOLOR, {static_cast<uint16_t>(color & 0xFFFF), static_cast<uint16_t>(color >> 16)});
    color_ = color;
  }
  // The count is a signed 16-bit field, so longer text is cut. An odd length is padded with a zero
  // byte: 3 characters take 2 words, and the record is 3 + 4 + 2 = 9 words long.
  const size_t n = std::min<size_t>(latin.size(), 32767);
  const size_t stringWords = (n + 1) / 2;
  beginRecord(META_EXTTEXTOUT, 4 + stringWords);
  word(clamp16(y));
  word(clamp16(x));
  word(static_cast<uint16_t>(n));
  word(0);  // options: no rectangle, no clipping
  for (size_t i = 0; i < n; i += 2) {
    const auto lo = static_cast<uint8_t>(latin[i]);
    const uint8_t hi = i + 1 < n ? static_cast<uint8_t>(latin[i + 1]) : 0;
    word(static_cast<uint16_t>(lo | (hi << 8)));
  }
}

std::vector<uint8_t> PageWriter::bytes() const {
  std::vector<uint8_t> out;
  out.reserve(22 + 18 + records_.size() + 6 + fonts_.size() * 8);
  // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
  put32(out, kPlaceableKey);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  put16(out, clamp16(width_));
  put16(out, clamp16(height_));
  put16(out, kUnitsPerInch);
  put32(out, 0);
  uint16_t checksum = 0;
  // XOR of the ten words that precede the checksum.
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
  put16(out, checksum);

  // The deletions and the end record follow the page's records.
  const size_t objects = kFirstFont + fonts_.size();
  const size_t trailerWords = objects * 4 + 3;
  // The count leaves out the 22-byte placeable header. A page without text has 49 words of records
  // and 2 objects, so 9 + 49 + 11 = 69.
  const size_t totalWords = 9 + records_.size() / 2 + trailerWords;
  const uint32_t maxRecord = std::max<uint32_t>(maxRecord_, 4);
  put16(out, 1);       // memory metafile
  put16(out, 9);       // header size in words
  put16(out, 0x0300);  // version
  put32(out, static_cast<uint32_t>(totalWords));
  put16(out, static_cast<uint16_t>(objects));
  put32(out, maxRecord);
  put16(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  for (size_t i = 0; i < objects; ++i) {
    put32(out, 4);
    put16(out, META_DELETEOBJECT);
    put16(out, static_cast<uint16_t>(i));
  }
  put32(out, 3);
  put16(out, META_EOF);
  return out;
}

bool PageWriter::writeFile(const std::string& path, std::string& error) const {
  const std::vector<uint8_t> data = bytes();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(data.data(), 1, data.size(), f);
  // Saved before fclose, which may change errno.
  const int writeErrno = errno;
  // Buffered bytes may reach the disk only on closing, so a failure there counts as a failed
  // write, and the incomplete file is removed.
  const bool closed = std::fclose(f) == 0;
  if (written != data.size() || !closed) {
    error = std::strerror(written != data.size() ? writeErrno : errno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::wmf
