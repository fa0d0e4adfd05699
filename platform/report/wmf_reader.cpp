/*
 * Turns the bytes of a placeable metafile into calls of a TextSink, and loads such bytes from
 * disk. readPage() walks the records twice: first to check that their sizes lead to an end record,
 * then to replay them, keeping the object table, selected font, alignment and colour as it goes.
 * Each text record is given out with the state in effect at that point, after the page frame. The
 * second walk relies on the first for its bounds, so the two must step through the records alike.
 */
#include "platform/report/wmf_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/report/wmf_writer.h"
#include "platform/texts/report.h"
#include "platform/texts/texts.h"

namespace platform::wmf {

namespace {

// Reads little-endian values without checking bounds; the caller must know that the bytes exist.
// The bytes 9F FF give 0xFF9F, which s16 returns as -97.
struct Cursor {
  const std::vector<uint8_t>& d;
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }
  int16_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(size_t at) const { return u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16); }
};

}  // namespace

bool readPage(const std::vector<uint8_t>& data, TextSink& sink, std::string& error) {
  const Cursor c{data};
  // The 22 bytes of the placeable header and the 18 of the metafile header must be there before
  // any field is read.
  if (data.size() < 22 + 18 || c.u32(0) != kPlaceableKey) {
    error = texts::notAPlaceableMetafile();
    return false;
  }
  PageFrame frame;
  frame.left = c.s16(6);
  frame.top = c.s16(8);
  frame.right = c.s16(10);
  frame.bottom = c.s16(12);
  frame.unitsPerInch = c.u16(14);
  const size_t headerWords = c.u16(22 + 2);
  // The header states its own size in words: 9 words put the first record at 22 + 18 = 40.
  const size_t first = 22 + headerWords * 2;

  // The chain of records is checked whole before any text is given, so that
  // a damaged page gives nothing rather than part of itself.
  for (size_t at = first;;) {
    // Six bytes hold a record's size and function, the least needed to go on.
    if (at + 6 > data.size()) {
      error = texts::metafileWithoutEnd();
      return false;
    }
    const uint32_t words = c.u32(at);
    // The size counts words and includes these three. A smaller one, such as 0, would keep the
    // walk from moving past the record.
    if (words < 3 || at + static_cast<size_t>(words) * 2 > data.size()) {
      error = texts::metafileRecordTooLong();
      return false;
    }
    if (c.u16(at + 4) == META_EOF) break;
    at += static_cast<size_t>(words) * 2;
  }
  size_t at = first;

  // The object table: a slot per created object; fonts are the only objects written.
  std::deque<LogFont> fonts;  // stable addresses: a selected font outlives later creations
  std::vector<int> slots;     // slot -> index into fonts, kFree, or kOther for a pen, brush...
  constexpr int kFree = -1, kOther = -2;
  // A new object takes the lowest free slot, since records refer to objects by that number. With a
  // pen in 0 and a brush in 1, the first font gets 2; if 0 is then deleted, the next object gets
  // 0.
  auto takeSlot = [&](int what) {
    size_t slot = 0;
    while (slot < slots.size() && slots[slot] != kFree) ++slot;
    if (slot == slots.size()) slots.push_back(kFree);
    slots[slot] = what;
  };
  static const LogFont kDefaultFont{-97, 400, false, false, false, "Arial"};
  const LogFont* selected = &kDefaultFont;
  uint16_t align = 0;
  int32_t color = 0;
  bool framed = false;
  // The frame is given once, so window records count only when they come before the first text.
  auto giveFrame = [&] {
    if (!framed) sink.frame(frame);
    framed = true;
  };
  // A text at (x, y) of the `n` bytes at `s`, in the state the records set.
  auto giveText = [&](int16_t x, int16_t y, size_t s, size_t n) {
    // The font pointer and the characters refer to `fonts` and `data`, not to copies. A sink that
    // keeps them beyond readPage() must copy them.
    PageText t;
    t.x = x;
    t.y = y;
    t.align = align;
    t.color = color;
    t.font = selected;
    t.latin1 = std::string_view(reinterpret_cast<const char*>(data.data() + s), n);
    giveFrame();
    sink.text(t);
  };

  for (;;) {
    const uint32_t words = c.u32(at);
    const uint16_t function = c.u16(at + 4);
    const size_t p = at + 6;  // parameters
    // The first walk proved that the record lies within the data, not that it holds the parameters
    // its function needs, so each case checks `params` itself. A record of 28 words has 50 bytes
    // of them.
    const size_t params = (static_cast<size_t>(words) - 3) * 2;
    switch (function) {
      case META_EOF:
        giveFrame();
        return true;
      case META_SETWINDOWORG:
        // Metafile parameters are stored last argument first, so y comes before x and height
        // before width.
        if (params >= 4) frame.windowY = c.s16(p), frame.windowX = c.s16(p + 2);
        break;
      case META_SETWINDOWEXT:
        if (params >= 4) frame.windowHeight = c.s16(p), frame.windowWidth = c.s16(p + 2);
        break;
      case META_SETTEXTALIGN:
        if (params >= 2) align = c.u16(p);
        break;
      case META_SETTEXTCOLOR:
        if (params >= 4) color = static_cast<int32_t>(c.u32(p) & 0x00FFFFFF);
        break;
      case META_CREATEFONTINDIRECT: {
        // The numbers and flags take 18 bytes. The face name follows and ends at a NUL or at the
        // end of the record.
        if (params < 18) break;
        LogFont f;
        f.height = c.s16(p);
        f.weight = c.s16(p + 8);
        f.italic = data[p + 10] != 0;
        f.underline = data[p + 11] != 0;
        f.strikeout = data[p + 12] != 0;
        for (size_t i = p + 18; i < p + params && data[i] != 0; ++i) f.face.push_back(static_cast<char>(data[i]));
        fonts.push_back(std::move(f));
        takeSlot(static_cast<int>(fonts.size() - 1));
        break;
      }
      case META_CREATEPENINDIRECT:
      case META_CREATEBRUSHINDIRECT:
      case META_CREATEPALETTE:
      case META_CREATEPATTERNBRUSH:
      case META_CREATEREGION:
      case META_DIBCREATEPATTERNBRUSH:
        // Objects that are not fonts still take a slot; without that, the numbers of later fonts
        // would be off.
        takeSlot(kOther);
        break;
      case META_SELECTOBJECT: {
        if (params < 2) break;
        const size_t slot = c.u16(p);
        // Selecting a pen, a brush or an empty slot leaves the current font in effect.
        if (slot < slots.size() && slots[slot] >= 0) {
          selected = &fonts[static_cast<size_t>(slots[slot])];
        }
        break;
      }
      case META_DELETEOBJECT: {
        if (params < 2) break;
        const size_t slot = c.u16(p);
        if (slot < slots.size()) slots[slot] = kFree;
        // The selected font stays in effect until another is selected.
        break;
      }
      case META_EXTTEXTOUT: {
        if (params < 8) break;
        const size_t n = c.u16(p + 4);
        const uint16_t options = c.u16(p + 6);
        size_t s = p + 8;
        if (options & 0x0006) s += 8;  // ETO_OPAQUE / ETO_CLIPPED carry a rectangle
        // A text whose stated length runs past its own record is skipped, and the page goes on.
        if (s + n > p + params) break;
        giveText(c.s16(p + 2), c.s16(p), s, n);
        break;
      }
      case META_TEXTOUT: {
        if (params < 2) break;
        const size_t n = c.u16(p);
        const size_t s = p + 2;
        // The characters are padded to a whole word and the position follows them: with n = 5 they
        // take 6 bytes, so y is at p + 8 and x at p + 10.
        const size_t padded = (n + 1) & ~static_cast<size_t>(1);
        if (s + padded + 4 > p + params) break;
        giveText(c.s16(s + padded + 2), c.s16(s + padded), s, n);
        break;
      }
      default:
        break;
    }
    at += static_cast<size_t>(words) * 2;
  }
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
  data.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = texts::systemError(errno);
    return false;
  }
  // Read straight into `data`, sized from the file (one read for a whole
  // page) and grown should the file have grown since.
  struct stat st;
  // The size is only a hint: anything but a regular file gives 0 and is read by growing the
  // buffer.
  const size_t hint = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  // The extra byte leaves room for the read that finds the end: a file of 10000 bytes gets a
  // buffer of 10001, which need not be doubled. The minimum also keeps doubling from starting at
  // 0.
  data.resize(std::max<size_t>(hint + 1, 4096));
  size_t size = 0;
  bool failed = false;
  for (;;) {
    if (size == data.size()) data.resize(size * 2);
    const ssize_t n = ::read(fd, data.data() + size, data.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  // Cuts the buffer back to the bytes actually read, also after a failed read.
  data.resize(size);
  ::close(fd);
  if (failed) {
    error = texts::readError();
    return false;
  }
  return true;
}

}  // namespace platform::wmf
