// Times the cut of a text to a fixed width in characters (FixedText), which
// runs for every field of every employee and every trace piece, against the
// plain byte copy that it replaced, on names of an employee's record:
//
//   text_cut_bench [--vueltas N]
//
// Three sets of 4,096 texts of 10 to 45 characters, each put N times
// (2,000 unless told) into a FixedText<30> and a FixedText<20>:
//   bytes    the byte copy and blank padding that the cut was before;
//   ascii    FixedText, texts of ASCII letters only (its fast path);
//   accents  FixedText, the same texts with one letter in five accented.
// The ascii line should be within noise of the bytes line.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/fixed_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cut as it was: the first N bytes, padded with blanks.
template <size_t N>
struct ByteText {
  std::array<char, N> chars;
  void assign(std::string_view s) {
    const size_t n = std::min(s.size(), N);
    std::copy_n(s.data(), n, chars.begin());
    std::fill(chars.begin() + static_cast<std::ptrdiff_t>(n), chars.end(), ' ');
  }
  std::string_view full() const { return {chars.data(), N}; }
};

std::vector<std::string> names(bool accents) {
  static const char* const kAccented[] = {"\xC3\x81", "\xC3\x89", "\xC3\x8D", "\xC3\x93", "\xC3\x9A", "\xC3\x91"};
  std::vector<std::string> out;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 4096; ++i) {
    std::string s;
    const size_t length = 10 + next() % 36;
    for (size_t k = 0; k < length; ++k) {
      if (k % 7 == 6)
        s += ' ';
      else if (accents && next() % 5 == 0)
        s += kAccented[next() % 6];
      else
        s += static_cast<char>('A' + next() % 26);
    }
    out.push_back(s);
  }
  return out;
}

// The compiler must assume that the text is read: no cut is left out.
void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

template <class Wide, class Narrow>
double nanosecondsPerCut(const std::vector<std::string>& texts, int rounds) {
  Wide wide;
  Narrow narrow;
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const std::string& t : texts) {
      wide.assign(t);
      narrow.assign(t);
      keep(&wide);
      keep(&narrow);
    }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return ns / (2.0 * static_cast<double>(rounds) * static_cast<double>(texts.size()));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vueltas") == 0 && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: text_cut_bench [--vueltas N]\n");
      return 2;
    }
  }
  const std::vector<std::string> ascii = names(false), accented = names(true);
  std::printf("%-8s %8s\n", "texts", "ns/cut");
  std::printf("%-8s %8.2f\n", "bytes", nanosecondsPerCut<ByteText<30>, ByteText<20>>(ascii, rounds));
  std::printf("%-8s %8.2f\n", "ascii", nanosecondsPerCut<host::FixedText<30>, host::FixedText<20>>(ascii, rounds));
  std::printf("%-8s %8.2f\n", "accents", nanosecondsPerCut<host::FixedText<30>, host::FixedText<20>>(accented, rounds));
  return 0;
}
