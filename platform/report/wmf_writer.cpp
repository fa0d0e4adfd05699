#include "platform/report/wmf_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/utf8_text.h"
#include "platform/texts/texts.h"

namespace platform::wmf {

namespace {

bool sameFont(const host::Font& a, const host::Font& b) {
  return a.typeface == b.typeface && a.size == b.size && a.color == b.color && a.style == b.style;
}

void put16(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>(w >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}
constexpr int kFirstFont = 2;  // objects 0 and 1: the paper's pen and brush

uint16_t clamp16(int v) {
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

uint8_t* at16(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w & 0xFF);
  p[1] = static_cast<uint8_t>(w >> 8);
  return p + 2;
}
uint8_t* at32(uint8_t* p, uint32_t v) {
  return at16(at16(p, static_cast<uint16_t>(v & 0xFFFF)), static_cast<uint16_t>(v >> 16));
}

// The placeable header and the metafile header: 22 + 18 bytes.
constexpr size_t kHeadBytes = 40;
// The deletions of every object and the end record: 8 bytes an object, then 6.
size_t trailerBytes(size_t objects) { return objects * 8 + 6; }

}  // namespace

std::string toLatin1(std::string_view s) {
  if (host::utf8::isAscii(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Latin-1 holds the two-byte characters up to U+00FF, whose first byte
    // is 0xC2 or 0xC3; any other character, or a byte that starts none, is '?'.
    const size_t n = host::utf8::sequenceLength(s.substr(i));
    if (n == 2 && c <= 0xC3)
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
    else
      out.push_back('?');
    i += n == 0 ? 1 : n;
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
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

int16_t fontHeight(int points) {
  return static_cast<int16_t>(-std::lround(points * static_cast<double>(kUnitsPerInch) / 72.0));
}

PageWriter::PageWriter(int width, int height) : width_(width), height_(height) { clear(); }

void PageWriter::clear() {
  records_.clear();
  maxRecord_ = 0;
  fonts_.clear();
  selected_ = -1;
  align_ = -1;
  color_ = -1;
  record(META_SETMAPMODE, {MM_ANISOTROPIC});
  record(META_SETWINDOWORG, {0, 0});  // y, x
  record(META_SETWINDOWEXT, {clamp16(height_), clamp16(width_)});
  record(META_SETBKMODE, {TRANSPARENT, 0});
  // The paper: object 0 a pen that draws nothing, object 1 a white brush.
  record(META_CREATEPENINDIRECT, {5 /*PS_NULL*/, 0, 0, 0, 0});
  record(META_CREATEBRUSHINDIRECT, {0 /*BS_SOLID*/, 0xFFFF, 0x00FF, 0});
  record(META_SELECTOBJECT, {0});
  record(META_SELECTOBJECT, {1});
  record(META_RECTANGLE, {clamp16(height_), clamp16(width_), 0, 0});  // bottom, right, top, left
}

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

void PageWriter::selectFont(const host::Font& font) {
  int index = -1;
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (sameFont(fonts_[i], font)) index = kFirstFont + static_cast<int>(i);
  if (index < 0) {
    // LOGFONT: 9 words of numbers and flags, then a 32-byte face name.
    index = kFirstFont + static_cast<int>(fonts_.size());
    fonts_.push_back(font);
    beginRecord(META_CREATEFONTINDIRECT, 9 + 16);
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
    latin.copy(face, 31);  // at most 31 bytes: the last stays the NUL that ends the name
    for (int i = 0; i < 32; i += 2)
      word(static_cast<uint16_t>(static_cast<uint8_t>(face[i]) | (static_cast<uint8_t>(face[i + 1]) << 8)));
  }
  if (index != selected_) {
    record(META_SELECTOBJECT, {static_cast<uint16_t>(index)});
    selected_ = index;
  }
}

void PageWriter::text(int x, int y, host::Align align, const host::Font& font, std::string_view utf8) {
  // Most texts are plain ASCII, already Latin-1.
  std::string converted;
  std::string_view latin = utf8;
  if (!host::utf8::isAscii(utf8)) {
    converted = toLatin1(utf8);
    latin = converted;
  }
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
  const size_t n = std::min<size_t>(latin.size(), 32767);
  const size_t stringWords = (n + 1) / 2;
  const auto size = static_cast<uint32_t>(3 + 4 + stringWords);
  if (size > maxRecord_) maxRecord_ = size;
  // The record in one piece: size, function, position, length, options
  // (no rectangle, no clipping), the characters padded to a word with 0.
  const size_t at = records_.size();
  records_.resize(at + size_t{size} * 2);
  uint8_t* p = records_.data() + at;
  p = at32(p, size);
  p = at16(p, META_EXTTEXTOUT);
  p = at16(p, clamp16(y));
  p = at16(p, clamp16(x));
  p = at16(p, static_cast<uint16_t>(n));
  p = at16(p, 0);
  std::memcpy(p, latin.data(), n);
  if (n % 2) p[n] = 0;
}

void PageWriter::head(uint8_t* p) const {
  // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
  uint8_t* const start = p;
  p = at32(p, kPlaceableKey);
  p = at16(p, 0);
  p = at16(p, 0);
  p = at16(p, 0);
  p = at16(p, clamp16(width_));
  p = at16(p, clamp16(height_));
  p = at16(p, kUnitsPerInch);
  p = at32(p, 0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(start[i] | (start[i + 1] << 8));
  p = at16(p, checksum);

  // The deletions and the end record follow the page's records.
  const size_t objects = kFirstFont + fonts_.size();
  const size_t trailerWords = objects * 4 + 3;
  const size_t totalWords = 9 + records_.size() / 2 + trailerWords;
  const uint32_t maxRecord = std::max<uint32_t>(maxRecord_, 4);
  p = at16(p, 1);       // memory metafile
  p = at16(p, 9);       // header size in words
  p = at16(p, 0x0300);  // version
  p = at32(p, static_cast<uint32_t>(totalWords));
  p = at16(p, static_cast<uint16_t>(objects));
  p = at32(p, maxRecord);
  at16(p, 0);
}

void PageWriter::trailer(uint8_t* p) const {
  const size_t objects = kFirstFont + fonts_.size();
  for (size_t i = 0; i < objects; ++i) {
    p = at32(p, 4);
    p = at16(p, META_DELETEOBJECT);
    p = at16(p, static_cast<uint16_t>(i));
  }
  p = at32(p, 3);
  at16(p, META_EOF);
}

std::vector<uint8_t> PageWriter::bytes() const {
  const size_t tail = trailerBytes(kFirstFont + fonts_.size());
  std::vector<uint8_t> out(kHeadBytes + records_.size() + tail);
  head(out.data());
  std::copy(records_.begin(), records_.end(), out.begin() + kHeadBytes);
  trailer(out.data() + kHeadBytes + records_.size());
  return out;
}

// The page in one write: the headers, the records as drawn and the trailer
// gathered from where they are, without copying the page.
bool PageWriter::writeFile(const std::string& path, std::string& error) const {
  uint8_t headBytes[kHeadBytes];
  head(headBytes);
  // The trailer on the stack unless the page has very many fonts.
  const size_t tailSize = trailerBytes(kFirstFont + fonts_.size());
  uint8_t small[512];
  std::vector<uint8_t> large;
  uint8_t* tail = small;
  if (tailSize > sizeof small) {
    large.resize(tailSize);
    tail = large.data();
  }
  trailer(tail);

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = texts::systemError(errno);
    return false;
  }
  iovec parts[3] = {
      {headBytes, sizeof headBytes}, {const_cast<uint8_t*>(records_.data()), records_.size()}, {tail, tailSize}};
  iovec* part = parts;
  int left = 3;
  int writeErrno = 0;
  while (left > 0) {
    const ssize_t n = ::writev(fd, part, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      writeErrno = errno;
      break;
    }
    if (n == 0) {
      writeErrno = EIO;
      break;
    }
    // A short write: go on from where it stopped.
    auto done = static_cast<size_t>(n);
    while (left > 0 && done >= part->iov_len) {
      done -= part->iov_len;
      ++part;
      --left;
    }
    if (left > 0) {
      part->iov_base = static_cast<uint8_t*>(part->iov_base) + done;
      part->iov_len -= done;
    }
  }
  const bool closed = ::close(fd) == 0;
  if (writeErrno != 0 || !closed) {
    error = texts::systemError(writeErrno != 0 ? writeErrno : errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::wmf
