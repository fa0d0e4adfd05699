#include "platform/database/pg_run_recorder.h"

#include <unordered_set>

#include "host/globals.h"
#include "platform/database/error.h"
#include "platform/database/pg_batch_writer.h"
#include "platform/database/pg_session.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_review.h"
#include "platform/database/run_statements.h"
#include "platform/database/run_tables.h"
#include "platform/texts/corridas.h"

namespace platform {
namespace {

// `sql` prepared on the run's session with `params` bound.
std::unique_ptr<SqlQuery> bound(PgSession& db, const char* sql, const std::vector<Value>& params) {
  auto q = db.prepare(sql);
  q->reset();
  int i = 1;
  for (const Value& v : params) q->bind(i++, v);
  return q;
}

// The first column of the one row `sql` gives, as a whole number.
int64_t wholeOf(PgSession& db, const char* sql, const std::vector<Value>& params = {}) {
  const auto q = bound(db, sql, params);
  if (!q->next() || q->isNull(0)) return 0;
  return std::stoll(std::string(q->text(0)));
}

void run(PgSession& db, const char* sql, const std::vector<Value>& params) { bound(db, sql, params)->run(); }

// Runs `step` in a transaction of the run's session; a failure rolls it
// back and throws Error naming the database.
template <class Step>
void inTransaction(PgSession& db, Step step) {
  try {
    db.exec("BEGIN");
    step();
    db.exec("COMMIT");
  } catch (const Error& e) {
    try {
      db.exec("ROLLBACK");
    } catch (const Error&) {
      // The transaction ends with the connection.
    }
    throw Error(texts::runNotRecorded(db.name(), e.what()));
  }
}

}  // namespace

PgRunRecorder::PgRunRecorder(PgSession& db, ProblemLog& problems) : db_(db), problems_(problems) {}

void PgRunRecorder::markTraceStart() {
  if (description_) traceStart_ = wholeOf(db_, "SELECT coalesce(max(ID), 0) + 1 FROM RRU");
}

int64_t PgRunRecorder::start(PgBatchWriter& writer) {
  if (!description_ || number_) return number_;
  int64_t number = 0;
  inTransaction(db_, [&] {
    run(db_, kMarkStoppedRuns, {std::string_view(result::kStopped), std::string_view(result::kRunning)});
    number = wholeOf(db_, kNextRunNumber);
    const int64_t firstResult = wholeOf(db_, kFirstResultId);
    const std::string now = localTimestamp();
    run(db_, kInsertRun, insertRunValues(*description_, number, now, traceStart_, firstResult));
    run(db_, kTieTraceLines, {number, traceStart_});
  });
  number_ = number;
  writer.setRun(number_);
  return number_;
}

void PgRunRecorder::selected(std::vector<std::string> codes) {
  if (!number_) return;
  codes_ = std::move(codes);
  try {
    // As on a file: all rows, the active ones, and the active ones to be
    // settled; what the user's filter left of the rest.
    const auto q = db_.prepare(
        "SELECT count(*), coalesce(sum(CASE WHEN ESTADO = ' ' THEN 1 ELSE 0 END), 0), "
        "coalesce(sum(CASE WHEN ESTADO = ' ' AND IND_P_LIQ <> '0' THEN 1 ELSE 0 END), 0) FROM EMP");
    q->reset();
    if (!q->next()) return;
    const int64_t all = std::stoll(std::string(q->text(0))), active = std::stoll(std::string(q->text(1))),
                  eligible = std::stoll(std::string(q->text(2)));
    const int64_t selected = static_cast<int64_t>(codes_.size());
    run(db_,
        "UPDATE CORRIDAS SET SELECCIONADOS = ?1, FUERA_ESTADO = ?2, FUERA_NO_LIQUIDAR = ?3, FUERA_FILTRO = ?4 "
        "WHERE NUMERO = ?5",
        {selected, all - active, active - eligible, eligible > selected ? eligible - selected : int64_t{0}, number_});
  } catch (const Error& e) {
    problems_.add(texts::runCountsNotRecorded(e.what()));
  }
}

void PgRunRecorder::addMissingRows(PgBatchWriter& writer, bool ended) {
  if (!description_) return;
  try {
    if (!number_) {
      // A run that selected nobody is recorded when it wrote trace lines.
      if (wholeOf(db_, "SELECT coalesce(max(ID), 0) FROM RRU") < traceStart_) {
        stop();
        return;
      }
      start(writer);
    }
    // Most runs lack no row: the server counts the positions first, and
    // the positions are read only when some are missing.
    const auto counted = db_.prepare(
        "SELECT count(DISTINCT POSICION), coalesce(min(POSICION), 0), coalesce(max(POSICION), 0) FROM RESULTADOS "
        "WHERE CORRIDA = ?1 AND ID >= (SELECT RESULTADOS_DESDE FROM CORRIDAS WHERE NUMERO = ?1)");
    counted->reset().bind(1, number_);
    if (counted->next() && !codes_.empty() && counted->integer(0) == static_cast<int64_t>(codes_.size()) &&
        counted->integer(1) == 1 && counted->integer(2) == static_cast<int64_t>(codes_.size()))
      return;
    std::unordered_set<int64_t> present;
    const auto q = db_.prepare(
        "SELECT POSICION FROM RESULTADOS WHERE CORRIDA = ?1 AND "
        "ID >= (SELECT RESULTADOS_DESDE FROM CORRIDAS WHERE NUMERO = ?1)");
    q->reset().bind(1, number_);
    while (q->next()) present.insert(q->integer(0));
    for (size_t p = 0; p < codes_.size(); ++p)
      if (!present.count(static_cast<int64_t>(p) + 1))
        writer.addResult(missingRow(p, codes_[p], builder_.lastFetched(), ended));
  } catch (const Error& e) {
    throw Error(texts::runNotRecorded(db_.name(), e.what()));
  }
}

void PgRunRecorder::finish(bool ended) {
  if (!description_ || !number_) return;
  const std::string state(ended ? result::kStopped : draft() ? result::kDraft : result::kFinished);
  const std::string now = localTimestamp();
  tally_.reset();
  std::optional<SummaryTally> counted;
  inTransaction(db_, [&] {
    // The server counts the rows once, for the run's row and its summary.
    counted = serverTally(db_, number_, kRunTallyLargest);
    run(db_, kFinishRun,
        {number_, std::string_view(state), std::string_view(now), counted->posted(), counted->updated(),
         counted->leftOut(), counted->notCalculated(), traceStart_});
  });
  tally_ = std::move(counted);  // only once the counts are stored
}

}  // namespace platform
