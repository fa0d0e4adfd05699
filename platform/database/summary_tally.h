// Counting a run's summary (run_review.h) from its rows of RESULTADOS, one
// row at a time: the outcomes and their reasons, the employees updated, the
// percentages up, down and unchanged, the procedure code changes and the
// largest changes of percentage.
//
// The review counts the rows it reads back from the table; a run on a file
// counts its rows as it stores them (run_recorder.h), and so ends without
// reading 100,000 rows back. Both count here, so that the end of a run and
// `revisar` say the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace platform {

struct RunInfo;
struct RunSummary;

// The largest changes a run keeps in the counts of its own rows (the end
// of a run shows 5).
inline constexpr size_t kRunTallyLargest = 10;

// What the summary counts of one row of RESULTADOS.
struct TalliedRow {
  int64_t id = 0, position = 0;
  std::string_view result, reason;      // RESULTADO, MOTIVO, without trailing blanks
  int64_t update = 0;                   // ACTUALIZA
  std::optional<double> before, after;  // PORC_ANTERIOR, PORC_NUEVO
  bool procedureChanged = false;        // PROC_ANTERIOR and PROC_NUEVO both given and different
};

class SummaryTally {
 public:
  // Keeps the `largest` largest changes of percentage.
  explicit SummaryTally(size_t largest) : largest_(largest) {}

  // REQUIRES: rows come in the order of their IDs, as a scan of the table
  // gives them (the reasons of equal counts keep that order).
  void add(const TalliedRow& row);
  // What add() counts of the rows of one outcome and reason, counted by a
  // server: of those updated, the percentages up, down and unchanged and
  // the procedure code changes.
  void addGroup(std::string_view result, std::string_view reason, int64_t rows, int64_t update, int64_t up,
                int64_t down, int64_t same, int64_t procedureChanges);
  // One change of percentage of an updated row, as add() keeps the largest.
  void addChange(double size, int64_t position, int64_t id);

  // The rows counted.
  int64_t rows() const { return rows_; }
  // The employees posted, updated, left out and not calculated.
  int64_t posted() const;
  int64_t updated() const { return updated_; }
  int64_t leftOut() const;
  int64_t notCalculated() const;

  // Sets the counts of `s.run` (but its selection's), the reasons, the
  // changes and `s.withoutResult` (from `s.run.selected`); `s.largest` is
  // left to the caller, who reads the rows of largestIds().
  void into(RunSummary& s) const;
  // Whether these are the counts the record holds for `run` (CORRIDAS):
  // the run's own counts stand for its rows only when they were stored.
  bool matches(const RunInfo& run) const;
  // The IDs of the rows of the largest changes, largest first (then by
  // position), at most `largest` of them.
  std::vector<int64_t> largestIds(size_t largest) const;

 private:
  struct Group {
    std::string result, reason;
    int64_t count = 0;
  };
  int64_t countOf(std::string_view result) const;

  size_t largest_;
  int64_t rows_ = 0, updated_ = 0, up_ = 0, down_ = 0, same_ = 0, procedureChanges_ = 0;
  std::vector<Group> groups_;  // few: one per outcome and reason, in order of first row
  // (size, position, ID), largest first, then by position.
  std::vector<std::tuple<double, int64_t, int64_t>> top_;
};

}  // namespace platform
