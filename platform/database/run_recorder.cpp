#include "platform/database/run_recorder.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <sqlite3.h>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/globals.h"
#include "platform/database/error.h"
#include "platform/database/kept_statements.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_statements.h"
#include "platform/database/run_tables.h"
#include "platform/texts/corridas.h"

namespace platform {
namespace {

// Result rows inserted by one statement.
constexpr size_t kRowBatch = 32;

constexpr int kParametersPerRow = 31;  // the run's number is shared by the rows of a statement

// What the summary counts of `r`, inserted with ID `id`. The values are
// those the table holds: SQLite stores a NaN as NULL.
TalliedRow talliedOf(const ResultRow& r, int64_t id) {
  auto stored = [](const std::optional<double>& v) -> std::optional<double> {
    if (v && std::isnan(*v)) return std::nullopt;
    return v;
  };
  TalliedRow t;
  t.id = id;
  t.position = r.position;
  t.result = r.result;
  t.reason = r.reason;
  t.update = r.update ? 1 : 0;
  t.before = stored(r.pctBefore);
  t.after = stored(r.pctAfter);
  t.procedureChanged = host::rtrim(r.procBefore) != host::rtrim(r.procAfter);
  return t;
}

}  // namespace

std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &t);
  return out;
}

RunRecorder::RunRecorder(Connection& db, std::string path, ProblemLog& problems, WriteFrame& frame)
    : db_(db), path_(std::move(path)), problems_(problems), frame_(frame) {
  frame_.setHeldWork(this);
}

RunRecorder::~RunRecorder() = default;

int64_t RunRecorder::start() {
  if (!description_ || number_) return number_;
  const RunDescription& d = *description_;
  createRunTables(db_);
  try {
    db_.query(kMarkStoppedRuns, {std::string_view(result::kStopped), std::string_view(result::kRunning)});
    const int64_t number = std::stoll(db_.query(kNextRunNumber).at(0).at(0));
    const int64_t firstResult = std::stoll(db_.query(kFirstResultId).at(0).at(0));
    const std::string now = localTimestamp();
    db_.query(kInsertRun, insertRunValues(d, number, now, traceStart_, firstResult));
    db_.query(kTieTraceLines, {number, traceStart_});
    number_ = number;
  } catch (const Error& e) {
    throw Error(texts::runNotRecorded(path_, e.what()));
  }
  std::string batch = "INSERT INTO RESULTADOS (CORRIDA, " + resultColumns() + ") VALUES ";
  auto row = [](size_t r) {
    std::string out = "(?1";
    for (int c = 0; c < kParametersPerRow; ++c)
      out += ", ?" + std::to_string(2 + static_cast<int>(r) * kParametersPerRow + c);
    return out + ")";
  };
  const std::string one = batch + row(0);
  for (size_t r = 0; r < kRowBatch; ++r) batch += (r ? ", " : "") + row(r);
  prepareKept(db_, path_, {{insertOne_, one}, {insertBatch_, batch}});
  return number_;
}

void RunRecorder::selected(std::vector<std::string> codes) {
  if (!number_) return;
  codes_ = std::move(codes);
  states_.assign(codes_.size(), State::None);
  tallied_.assign(codes_.size(), TalliedRow{});
  try {
    // The fixed conditions of the employee query, one count each: the state,
    // the "do not settle" flag, and what the user's filter left of the rest.
    // All rows, the active ones, and the active ones to be settled.
    const Rows counts = db_.query(
        "SELECT count(*), coalesce(sum(CASE WHEN ESTADO = ' ' THEN 1 ELSE 0 END), 0), "
        "coalesce(sum(CASE WHEN ESTADO = ' ' AND IND_P_LIQ <> '0' THEN 1 ELSE 0 END), 0) FROM main.EMP");
    const int64_t all = std::stoll(counts.at(0).at(0)), active = std::stoll(counts.at(0).at(1)),
                  eligible = std::stoll(counts.at(0).at(2));
    const int64_t selected = static_cast<int64_t>(codes_.size());
    db_.query(
        "UPDATE CORRIDAS SET SELECCIONADOS = ?1, FUERA_ESTADO = ?2, FUERA_NO_LIQUIDAR = ?3, FUERA_FILTRO = ?4 "
        "WHERE NUMERO = ?5",
        {selected, all - active, active - eligible, eligible > selected ? eligible - selected : int64_t{0}, number_});
  } catch (const Error& e) {
    problems_.add(texts::runCountsNotRecorded(e.what()));
  }
}

void RunRecorder::setState(size_t position, State s) {
  if (position < states_.size()) states_[position] = s;
}

void RunRecorder::skipped(size_t position, std::string_view code, SelectionSkip why, std::string_view detail) {
  if (number_) hold(skippedRow(position, code, why, detail));
}

// A kept employee's row waits for the commit (beforeCommit): inserted
// inside the employee's savepoint, every page of RESULTADOS it touched would
// first be copied into the savepoint's journal. The rows of employees the
// selection skipped, held between employees, go 32 at a time.
void RunRecorder::hold(ResultRow&& row) {
  setState(static_cast<size_t>(row.position - 1), State::Held);
  batch_.push_back(std::move(row));
  if (batch_.size() >= kRowBatch && !frame_.insideEmployee()) flush();
}

void RunRecorder::keep() {
  if (std::optional<ResultRow>& row = builder_.row()) {
    hold(std::move(*row));
    row.reset();
  }
}

void RunRecorder::drop() { builder_.row().reset(); }

void RunRecorder::committed() {
  for (size_t p : inserted_) setState(p, State::Stored);
  inserted_.clear();
}

void RunRecorder::lost() {
  for (size_t p : inserted_) setState(p, State::Lost);
  inserted_.clear();
  for (const ResultRow& r : batch_) setState(static_cast<size_t>(r.position - 1), State::Lost);
  batch_.clear();
  builder_.row().reset();
}

void RunRecorder::insertRows(size_t first, size_t count, Statement& st) {
  // Every parameter is bound below: the statement is only rewound.
  st.rewind().bind(1, number_);
  // The rows stay in batch_ until the statement has run: bound without a copy.
  auto text = [&](int i, const std::string& s) { st.bindBorrowed(i, s); };
  // An absent value is bound as NULL.
  auto optional = [&](int i, const auto& v, auto bind) {
    if (v)
      bind(i, *v);
    else
      st.bindNull(i);
  };
  auto real = [&](int i, const std::optional<double>& v) { optional(i, v, [&](int j, double x) { st.bind(j, x); }); };
  auto optionalText = [&](int i, const std::optional<std::string>& v) { optional(i, v, text); };
  for (size_t k = 0; k < count; ++k) {
    const ResultRow& r = batch_[first + k];
    int i = 2 + static_cast<int>(k) * kParametersPerRow;
    st.bind(i++, r.position);
    text(i++, r.code);
    text(i++, r.name);
    st.bindBorrowed(i++, r.result);
    st.bindBorrowed(i++, r.reason);
    text(i++, r.detail);
    st.bind(i++, int64_t{r.update ? 1 : 0});
    real(i++, r.pctBefore);
    real(i++, r.pctAfter);
    real(i++, r.pctReport);
    text(i++, r.procBefore);
    text(i++, r.procAfter);
    optional(i++, r.days, [&](int j, int64_t d) { st.bind(j, d); });
    for (const ResultFigure& f : kResultFigures)
      real(i++, r.figures ? std::optional<double>((*r.figures).*f.figure) : std::nullopt);
    text(i++, r.variable);
    optionalText(i++, r.varBefore);
    optionalText(i++, r.varAfter);
    text(i++, r.varCc);
    text(i++, r.varsRead);
    text(i++, r.fingerprint);
    if (r.hired > 0)
      st.bind(i++, std::string_view(host::isoDate(r.hired)));
    else
      st.bindNull(i++);
  }
}

void RunRecorder::flush() {
  if (batch_.empty() || !number_) return;
  size_t done = 0;
  while (done < batch_.size()) {
    const size_t n = batch_.size() - done >= kRowBatch ? kRowBatch : 1;
    Statement& st = n == kRowBatch ? insertBatch_ : insertOne_;
    insertRows(done, n, st);
    host::Status written = st.run();
    if (written.ok()) {
      // The statement's rows took the IDs after the table's last, in order.
      const int64_t lastId = sqlite3_last_insert_rowid(db_.raw());
      for (size_t k = 0; k < n; ++k) {
        const ResultRow& r = batch_[done + k];
        const size_t position = static_cast<size_t>(r.position - 1);
        inserted_.push_back(position);
        if (position < tallied_.size()) tallied_[position] = talliedOf(r, lastId - static_cast<int64_t>(n - 1 - k));
      }
    } else {
      failedRows_ += static_cast<int64_t>(n);
      written.file = "RESULTADOS";
      std::vector<ResultRow> rest(batch_.begin() + static_cast<std::ptrdiff_t>(done + n), batch_.end());
      const std::string who = batch_[done].code;
      batch_ = std::move(rest);
      done = 0;
      // The frame may find the transaction undone (lost() clears what is held).
      (void)frame_.writeFailed(std::move(written), WriteKind::Frame, texts::resultRowNotWritten(who));
      continue;
    }
    done += n;
  }
  builder_.recycle(batch_);
}

void RunRecorder::finish(bool ended) {
  if (!description_) return;
  const bool own = frame_.noTransaction();
  auto exec = [&](const char* sql) {
    if (host::Status s = db_.exec(sql); !s.ok()) throw Error(texts::runNotRecorded(path_, s.text));
  };
  if (own) exec("BEGIN IMMEDIATE");
  try {
    if (!number_) {
      // A run that selected nobody is recorded when it wrote trace lines.
      const Rows last = db_.query("SELECT coalesce(max(ID), 0) FROM RRU");
      if (std::stoll(last.at(0).at(0)) < traceStart_) {
        if (own) exec("ROLLBACK");
        return;
      }
      start();
    }
    keep();
    for (size_t p = 0; p < states_.size(); ++p)
      if (states_[p] == State::None || states_[p] == State::Lost)
        hold(missingRow(p, codes_[p], builder_.lastFetched(), ended));
    flush();
    const std::string state(ended ? result::kStopped : draft() ? result::kDraft : result::kFinished);
    const std::string now = localTimestamp();
    // The counts of the rows as they were stored, in the order of their
    // IDs, as a scan of the table would give them.
    std::vector<const TalliedRow*> rows;
    rows.reserve(states_.size());
    for (size_t p = 0; p < states_.size(); ++p)
      if (states_[p] == State::Stored) rows.push_back(&tallied_[p]);
    for (size_t p : inserted_) rows.push_back(&tallied_[p]);
    std::sort(rows.begin(), rows.end(), [](const TalliedRow* a, const TalliedRow* b) { return a->id < b->id; });
    SummaryTally tally(kRunTallyLargest);
    for (const TalliedRow* r : rows) tally.add(*r);
    db_.query(kFinishRun, {number_, std::string_view(state), std::string_view(now), tally.posted(), tally.updated(),
                           tally.leftOut(), tally.notCalculated(), traceStart_});
    tally_ = std::move(tally);
  } catch (const Error& e) {
    tally_.reset();
    if (own) (void)db_.exec("ROLLBACK");
    throw Error(texts::runNotRecorded(path_, e.what()));
  }
  if (!own) return;
  if (host::Status s = db_.exec("COMMIT"); !s.ok()) {
    tally_.reset();
    throw Error(texts::runNotRecorded(path_, s.text));
  }
}

}  // namespace platform
