// Fixed-width texts, as the host stores them: always exactly N characters,
// padded with blanks, cut when longer. The texts are UTF-8 and N counts
// characters, not bytes (utf8_text.h says what a character is): a text of N
// two-byte letters is N characters and 2N bytes, and a cut never splits a
// letter.
//
// Comparisons follow the host's rules: trailing blanks never count, leading
// blanks always do. One-letter switches are compared without regard to case
// (is()), unless the rule is exact (isExactly()).
#pragma once

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/utf8_text.h"

namespace host {

// The text without its trailing blanks.
inline std::string_view rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The text without its leading blanks.
inline std::string_view ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Equal once trailing blanks are removed, letter case ignored.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  a = rtrim(a);
  b = rtrim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Equal once trailing blanks are removed, letter case counting.
inline bool equalsExact(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

template <size_t N>
class FixedText {
 public:
  static constexpr size_t width = N;

  FixedText() { clear(); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: a text converts like a host assignment
  FixedText(const FixedText& other) : size_(other.size_) { std::memcpy(bytes_.data(), other.bytes_.data(), size_); }

  FixedText& operator=(const FixedText& other) {
    size_ = other.size_;
    std::memmove(bytes_.data(), other.bytes_.data(), size_);
    return *this;
  }
  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  template <size_t M>
  FixedText& operator=(const FixedText<M>& other) {
    assign(other.full());
    return *this;
  }

  // `s` may be this text's own (a part of full()).
  void assign(std::string_view s) {
    // The common case, copied and checked in one pass: the first N bytes
    // are ASCII, and so are N characters.
    const size_t head = s.size() < N ? s.size() : N;
    if (!overlaps(s) && utf8::copyIfAscii(s.data(), head, bytes_.data())) {
      std::memset(bytes_.data() + head, ' ', N - head);
      size_ = N;
      return;
    }
    const utf8::Prefix kept = utf8::prefix(s, N);
    if (kept.bytes > 0) std::memmove(bytes_.data(), s.data(), kept.bytes);
    std::memset(bytes_.data() + kept.bytes, ' ', N - kept.characters);
    size_ = kept.bytes + (N - kept.characters);
  }
  void clear() {
    std::memset(bytes_.data(), ' ', N);
    size_ = N;
  }

  // All N characters, trailing blanks included.
  std::string_view full() const { return {bytes_.data(), size_}; }
  // The text without trailing blanks.
  std::string_view trimmed() const { return rtrim(full()); }
  std::string str() const { return std::string(trimmed()); }
  bool blank() const { return trimmed().empty(); }
  // The first byte: the letter of a one-letter switch.
  char first() const { return bytes_[0]; }

  // Without regard to case, trailing blanks ignored: "s" is "S".
  bool is(std::string_view word) const { return equalsNoCase(full(), word); }
  // With regard to case, trailing blanks ignored: only "S" is "S".
  bool isExactly(std::string_view word) const { return equalsExact(full(), word); }

  friend bool operator==(const FixedText& a, std::string_view b) { return equalsExact(a.full(), b); }
  template <size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) {
    return equalsExact(a.full(), b.full());
  }

 private:
  bool overlaps(std::string_view s) const {
    const auto from = reinterpret_cast<uintptr_t>(s.data()), own = reinterpret_cast<uintptr_t>(bytes_.data());
    return from < own + bytes_.size() && own < from + s.size();
  }

  // A character takes at most four bytes; only the first size_ are the text.
  std::array<char, 4 * N> bytes_;
  size_t size_;
};

// A variable-length text of at most N characters: longer texts are cut
// (between characters, as FixedText cuts).
template <size_t N>
class ShortText {
 public:
  static constexpr size_t width = N;
  ShortText() = default;
  ShortText(std::string_view s) { assign(s); }  // NOLINT
  ShortText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  void assign(std::string_view s) { text_.assign(utf8::cut(s, N)); }
  std::string_view full() const { return text_; }
  std::string_view trimmed() const { return rtrim(text_); }
  bool blank() const { return trimmed().empty(); }
  bool is(std::string_view word) const { return equalsNoCase(text_, word); }
  bool isExactly(std::string_view word) const { return equalsExact(text_, word); }

 private:
  std::string text_;
};

}  // namespace host
