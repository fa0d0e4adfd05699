// The record of a run on a PostgreSQL server: what RunRecorder
// (run_recorder.h) records in a file, the same rows, through the run's own
// session (which holds the run lock) and its batch writer.
//
// - start() inserts the run's row in CORRIDAS (runs left "en curso" by a
//   killed run marked "detenida" first) and ties the run's trace lines
//   already sent to it, in one transaction; from then on the writer sends
//   the lines with the run's number.
// - Each employee's row of RESULTADOS (made by ResultRowBuilder,
//   result_row.h) is held by the batch writer with the employee's other
//   writes and goes in the same transaction (pg_batch_writer.h): killed at
//   any point, an employee has its row exactly when its writes are kept.
// - finish() gives a row to every selected employee the server holds none
//   for (the server is asked, after every batch's result came), then the
//   run's counts (the server counting its rows once, for the run's row and
//   its summary), state and end.
//
// Every failed statement throws Error naming the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/database/problem_log.h"
#include "platform/database/result_row.h"
#include "platform/database/run_recorder.h"
#include "platform/database/summary_tally.h"

namespace platform {

class PgBatchWriter;
class PgSession;

class PgRunRecorder {
 public:
  PgRunRecorder(PgSession& db, ProblemLog& problems);

  void describe(RunDescription d) { description_ = std::move(d); }
  bool described() const { return description_.has_value(); }
  bool draft() const { return description_ && description_->draft; }
  // The run's number once recording started; 0 before.
  int64_t number() const { return number_; }
  // Records nothing more of this run (recording could not start).
  void stop() {
    description_.reset();
    number_ = 0;
  }
  // Where the run's trace lines start in RRU: after those there now.
  // REQUIRES: the run lock held.
  void markTraceStart();

  // Starts recording (see above) and gives the writer the run's number;
  // returns it (0 when not described).
  int64_t start(PgBatchWriter& writer);
  // The selection's codes, in its order, and the counts of EMP's rows it
  // left out; a failure to count is a problem, not a failure.
  void selected(std::vector<std::string> codes);
  // What the employee fetched last read and wrote; its row.
  ResultRowBuilder& employee() { return builder_; }

  // The end of the run, the writer's batches all in (PgBatchWriter::flush):
  // starts recording when the run only wrote trace lines, and hands the
  // writer a row for every selected employee without one. Then, once the
  // writer has finished, finish() completes the run's row.
  void addMissingRows(PgBatchWriter& writer, bool ended);
  void finish(bool ended);
  // The summary's counts of the rows the run stored, as finish() had the
  // server count them; nullptr before, or when finish() failed.
  const SummaryTally* tally() const { return tally_ ? &*tally_ : nullptr; }

 private:
  PgSession& db_;
  ProblemLog& problems_;
  std::optional<RunDescription> description_;
  int64_t number_ = 0;
  int64_t traceStart_ = 1;
  std::vector<std::string> codes_;
  ResultRowBuilder builder_;
  std::optional<SummaryTally> tally_;
};

}  // namespace platform
