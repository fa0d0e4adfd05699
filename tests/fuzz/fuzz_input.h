// What the fuzz targets share: taking typed values off the front of the
// fuzzer's bytes, and a check that stops the fuzzer (as a crash it records)
// when a property of the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

// Bytes taken from the front; past the end every value is 0 and every text
// empty, so that any input is a valid one.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t left() const { return size_ - at_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
  int32_t s32() { return static_cast<int32_t>(u32()); }
  double real() {
    uint64_t bits = u32() | (static_cast<uint64_t>(u32()) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A text of the length in the next byte (at most what is left).
  std::string text() { return take(byte()); }
  std::string take(size_t n) {
    if (n > left()) n = left();
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string rest() { return take(left()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Writes the texts with every byte visible (\xNN outside printable ASCII).
inline std::string visible(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

[[noreturn]] inline void fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::abort();
}

}  // namespace fuzz

// Stops the fuzzer when `cond` is false; `detail` says with which values.
#define FUZZ_CHECK(cond, detail)                                    \
  do {                                                              \
    if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
