#include "platform/database/problem_log.h"

#include <cstddef>

#include "platform/texts/database.h"

namespace platform {
namespace {
// Bad-data messages kept; the rest are only counted.
constexpr size_t kMaxProblems = 50;
}  // namespace

void ProblemLog::add(std::string text) {
  if (kept_.size() < kMaxProblems)
    kept_.push_back(std::move(text));
  else
    ++notKept_;
}

void ProblemLog::appendTo(std::vector<std::string>& out) const {
  out.insert(out.end(), kept_.begin(), kept_.end());
  if (notKept_ > 0) out.push_back(texts::moreProblems(notKept_));
}

}  // namespace platform
