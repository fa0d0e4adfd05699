// Fixed-width texts, as the host stores them: always exactly N characters,
// padded with blanks, cut when longer.
//
// Comparisons follow the host's rules: trailing blanks never count, leading
// blanks always do. One-letter switches are compared without regard to case
// (is()), unless the rule is exact (isExactly()).
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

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
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Equal once trailing blanks are removed, letter case counting.
inline bool equalsExact(std::string_view a, std::string_view b) { return rtrim(a) == rtrim(b); }

template <size_t N>
class FixedText {
 public:
  static constexpr size_t width = N;

  FixedText() { chars_.fill(' '); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: a text converts like a host assignment

  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  template <size_t M>
  FixedText& operator=(const FixedText<M>& other) {
    assign(other.full());
    return *this;
  }

  void assign(std::string_view s) {
    size_t n = std::min(s.size(), N);
    std::copy_n(s.data(), n, chars_.begin());
    std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
  }
  void clear() { chars_.fill(' '); }

  // All N characters, trailing blanks included.
  std::string_view full() const { return {chars_.data(), N}; }
  // The text without trailing blanks.
  std::string_view trimmed() const { return rtrim(full()); }
  std::string str() const { return std::string(trimmed()); }
  bool blank() const { return trimmed().empty(); }
  char first() const { return chars_[0]; }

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
  std::array<char, N> chars_;
};

// A variable-length text of at most N characters: longer texts are cut.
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
  void assign(std::string_view s) { text_.assign(s.substr(0, std::min(s.size(), N))); }
  std::string_view full() const { return text_; }
  std::string_view trimmed() const { return rtrim(text_); }
  bool blank() const { return trimmed().empty(); }
  bool is(std::string_view word) const { return equalsNoCase(text_, word); }
  bool isExactly(std::string_view word) const { return equalsExact(text_, word); }

 private:
  std::string text_;
};

}  // namespace host
