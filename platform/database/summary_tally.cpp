/*
 * Accumulates totals row by row, plus a bounded, sorted list of the largest changes, and copies
 * them into a RunSummary on request. A row given to add() passes through addGroup() for the totals
 * and, if its percentage moved, addChange() for the list. The counts per outcome are summed from
 * the groups when asked for. into() needs `s.run.selected` set beforehand and appends to the
 * reason lists without clearing them.
 */
#include "platform/database/summary_tally.h"

#include <algorithm>
#include <cmath>

#include "platform/database/result_codes.h"
#include "platform/database/run_review.h"

namespace platform {

void SummaryTally::add(const TalliedRow& row) {
  const bool updated = row.update == 1;
  // An updated row lacking either percentage still counts as updated, but in none of up, down or
  // same.
  const bool compared = updated && row.before && row.after;
  const double before = compared ? *row.before : 0, after = compared ? *row.after : 0;
  addGroup(row.result, row.reason, 1, row.update, compared && after > before ? 1 : 0,
           compared && after < before ? 1 : 0, compared && after == before ? 1 : 0,
           updated && row.procedureChanged ? 1 : 0);
  // The sign is dropped, so 10 to 7.5 ranks as 2.5, level with a rise of 2.5.
  if (compared && after != before) addChange(std::abs(after - before), row.position, row.id);
}

void SummaryTally::addGroup(std::string_view result, std::string_view reason, int64_t rows, int64_t update, int64_t up,
                            int64_t down, int64_t same, int64_t procedureChanges) {
  rows_ += rows;
  updated_ += update;
  up_ += up;
  down_ += down;
  same_ += same;
  procedureChanges_ += procedureChanges;
  auto g = std::find_if(groups_.begin(), groups_.end(),
                        [&](const Group& x) { return x.result == result && x.reason == reason; });
  // insert() may move the vector's storage, so `g` is taken again from its result.
  if (g == groups_.end()) g = groups_.insert(groups_.end(), Group{std::string(result), std::string(reason), 0});
  g->count += rows;
}

void SummaryTally::addChange(double size, int64_t position, int64_t id) {
  const std::tuple<double, int64_t, int64_t> change{size, position, id};
  auto first = [](const auto& a, const auto& b) {
    return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
  };
  // The test of `largest_` keeps back() off an empty list when the limit is 0. With a limit of 2
  // and sizes 5 and 3 held, a 4 goes between them and the 3 drops out.
  if (top_.size() < largest_ || (largest_ > 0 && first(change, top_.back()))) {
    top_.insert(std::upper_bound(top_.begin(), top_.end(), change, first), change);
    if (top_.size() > largest_) top_.pop_back();
  }
}

int64_t SummaryTally::countOf(std::string_view result) const {
  int64_t n = 0;
  for (const Group& g : groups_)
    if (g.result == result) n += g.count;
  return n;
}

int64_t SummaryTally::posted() const { return countOf(result::kPosted); }
int64_t SummaryTally::leftOut() const { return countOf(result::kLeftOut); }
int64_t SummaryTally::notCalculated() const { return countOf(result::kNotCalculated); }

void SummaryTally::into(RunSummary& s) const {
  s.run.posted = posted();
  s.run.updated = updated_;
  s.run.leftOut = leftOut();
  s.run.notCalculated = notCalculated();
  s.up = up_, s.down = down_, s.same = same_;
  s.procedureChanges = procedureChanges_;
  // Sorting a copy leaves `groups_` in order of first row.
  std::vector<Group> groups = groups_;
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.count != b.count ? a.count > b.count : a.reason < b.reason;
  });
  for (Group& g : groups) {
    if (g.result == result::kPosted) {
      if (!g.reason.empty()) s.notUpdatedBy.emplace_back(std::move(g.reason), g.count);
    } else if (g.result == result::kLeftOut) {
      s.leftOutBy.emplace_back(std::move(g.reason), g.count);
    } else {
      s.notCalculatedBy.emplace_back(std::move(g.reason), g.count);
    }
  }
  // 100 selected and 97 counted give 3; more rows than selected give 0, never a negative.
  s.withoutResult = s.run.selected > rows_ ? s.run.selected - rows_ : 0;
}

bool SummaryTally::matches(const RunInfo& run) const {
  // Selected employees may have no row, hence >= here and equality elsewhere.
  return run.posted == posted() && run.updated == updated_ && run.leftOut == leftOut() &&
         run.notCalculated == notCalculated() && run.selected >= rows_;
}

std::vector<int64_t> SummaryTally::largestIds(size_t largest) const {
  std::vector<int64_t> ids;
  for (size_t i = 0; i < top_.size() && i < largest; ++i) ids.push_back(std::get<2>(top_[i]));
  return ids;
}

}  // namespace platform
