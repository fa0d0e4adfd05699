// The bad data a run meets while it reads the payroll database, each named
// once with its table, column and employee or other key (a value out of
// range, a date that is not a date, a number that is not finite, a code too
// long, a row without a code): at most a few dozen messages, the rest only
// counted, so that a badly damaged table cannot fill the memory or the
// user's screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ProblemLog {
 public:
  void add(std::string text);
  // The messages kept, in order, then a line counting those not kept.
  void appendTo(std::vector<std::string>& out) const;

 private:
  std::vector<std::string> kept_;
  int64_t notKept_ = 0;
};

}  // namespace platform
