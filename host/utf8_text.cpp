#include "host/utf8_text.h"

namespace host::utf8 {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// The well-formed sequences (Unicode, table 3-7): the second byte's range
// depends on the first byte, which rules out overlong forms, surrogates and
// code points past U+10FFFF.
size_t sequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c == 0xE0)
    n = 3, low = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC)
    n = 3;  // NOLINT(bugprone-branch-clone): one branch per row of the table, in its order
  else if (c == 0xED)
    n = 3, high = 0x9F;
  else if (c >= 0xEE && c <= 0xEF)
    n = 3;
  else if (c == 0xF0)
    n = 4, low = 0x90;
  else if (c >= 0xF1 && c <= 0xF3)
    n = 4;
  else if (c == 0xF4)
    n = 4, high = 0x8F;
  else
    return 0;
  if (s.size() < n || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < n; ++i)
    if (!continuation(p[i])) return 0;
  return n;
}

Prefix decodedPrefix(std::string_view s, size_t n) {
  Prefix kept;
  const size_t size = s.size();
  while (kept.characters < n && kept.bytes < size) {
    if (static_cast<unsigned char>(s[kept.bytes]) < 0x80) {
      ++kept.bytes;
    } else {
      const size_t length = sequenceLength(s.substr(kept.bytes));
      kept.bytes += length == 0 ? 1 : length;
    }
    ++kept.characters;
  }
  return kept;
}

}  // namespace host::utf8
