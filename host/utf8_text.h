// Counting and cutting UTF-8 texts by characters.
//
// Every width of the host's records and forms is a number of characters:
// the host the data comes from stored one byte per character, and the data
// is now UTF-8. A character is one well-formed UTF-8 sequence of one to four
// bytes (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF),
// that is one code point; a letter written with a combining accent is two.
//
// A byte that does not start a well-formed sequence (a stray byte of a text
// stored before imports checked their input) counts as one character of its
// own and is kept as it is: a cut never splits a well-formed character and
// never changes a byte it keeps, so a text that was valid UTF-8 stays valid,
// and a key cut to its width still finds its rows.
//
// A text whose bytes up to the cut are all ASCII is cut there without being
// decoded: one pass over those bytes, no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace host::utf8 {

// True when every byte is below 0x80. Read eight bytes at a time (the last
// eight overlapping the ones before), four or one at a time when shorter.
inline bool isAscii(std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
  if (n >= 8) {
    uint64_t any = 0, w;
    for (size_t i = 0; i + 8 <= n; i += 8) std::memcpy(&w, p + i, 8), any |= w;
    std::memcpy(&w, p + n - 8, 8);
    return ((any | w) & 0x8080808080808080u) == 0;
  }
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return ((a | b) & 0x80808080u) == 0;
  }
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return any < 0x80;
}

// Copies `n` bytes from `from` to `to`, eight at a time; true when all were
// ASCII. REQUIRES: the two ranges do not overlap.
inline bool copyIfAscii(const char* from, size_t n, char* to) {
  uint64_t any = 0;
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, from + i, 8);
      std::memcpy(to + i, &w, 8);
      any |= w;
    }
    std::memcpy(&w, from + n - 8, 8);  // the last eight, overlapping the ones before
    std::memcpy(to + n - 8, &w, 8);
    return ((any | w) & 0x8080808080808080u) == 0;
  }
  for (size_t i = 0; i < n; ++i) {
    to[i] = from[i];
    any |= static_cast<unsigned char>(from[i]);
  }
  return any < 0x80;
}

// The length of the well-formed character that starts `s`, 1 to 4; 0 when
// `s` is empty or does not start with a well-formed character (its first
// byte is then a character of its own).
size_t sequenceLength(std::string_view s);

// The first `n` characters of a text: their bytes and how many they are
// (fewer than `n` when the text is shorter).
struct Prefix {
  size_t bytes = 0;
  size_t characters = 0;
};
Prefix decodedPrefix(std::string_view s, size_t n);
inline Prefix prefix(std::string_view s, size_t n) {
  const size_t head = s.size() < n ? s.size() : n;
  if (isAscii(s.substr(0, head))) return {head, head};
  return decodedPrefix(s, n);
}

// The text cut to its first `n` characters.
inline std::string_view cut(std::string_view s, size_t n) { return s.substr(0, prefix(s, n).bytes); }

// The number of characters of a text.
inline size_t characterCount(std::string_view s) { return prefix(s, s.size()).characters; }

// The `count` characters of a text from character `first` (counted from 0);
// fewer, or none, where the text ends sooner.
inline std::string_view characters(std::string_view s, size_t first, size_t count) {
  s.remove_prefix(prefix(s, first).bytes);
  return cut(s, count);
}

}  // namespace host::utf8
