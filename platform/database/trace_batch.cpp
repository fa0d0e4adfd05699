#include "platform/database/trace_batch.h"

#include <sqlite3.h>

#include "host/fixed_text.h"
#include "host/utf8_text.h"
#include "platform/database/kept_statements.h"

namespace platform {
namespace {

// Trace lines inserted by one statement.
constexpr size_t kTraceBatch = 32;

// How a failed line is named: its first 60 characters, in quotes.
std::string lineShown(const std::string& line) { return "'" + std::string(host::utf8::cut(line, 60)) + "'"; }

}  // namespace

// Tied to a run, the run's number and the employee's code are the two
// parameters after the lines', shared by every row of a batch.
constexpr int kRunParameter = static_cast<int>(kTraceBatch) + 1;
constexpr int kEmployeeParameter = kRunParameter + 1;

TraceBatch::TraceBatch(Connection& db, const std::string& path, WriteFrame& frame)
    : db_(db), path_(path), frame_(frame), pending_(kTraceBatch) {
  prepareInserts();
  frame_.setHeldWork(this);
}

void TraceBatch::prepareInserts() {
  const std::string columns =
      run_ ? "INSERT INTO RRU (TEXTO, CORRIDA, EMPLEADO) VALUES " : "INSERT INTO RRU (TEXTO) VALUES ";
  auto row = [&](size_t i) {
    const std::string line = "?" + std::to_string(i);
    if (!run_) return "(" + line + ")";
    return "(" + line + ", ?" + std::to_string(kRunParameter) + ", ?" + std::to_string(kEmployeeParameter) + ")";
  };
  std::string batch = columns + row(1);
  for (size_t i = 2; i <= kTraceBatch; ++i) batch += ", " + row(i);
  prepareKept(db_, path_, {{one_, columns + row(1)}, {batch_, batch}});
}

void TraceBatch::tieTo(int64_t number) {
  run_ = number;
  prepareInserts();
}

host::Status TraceBatch::add(std::string_view text) {
  host::Status status;
  if (failureToTell_) {
    status = std::move(*failureToTell_);
    failureToTell_.reset();
  }
  pending_[pendingLines_++].assign(host::rtrim(text));
  if (pendingLines_ == kTraceBatch || !frame_.insideEmployee()) {
    host::Status written = writePending();
    if (!written.ok()) status = std::move(written);
  }
  return status;
}

int TraceBatch::insert(Statement& st, size_t first, size_t count) {
  // Bound without a copy: the lines outlive the one step.
  for (size_t i = 0; i < count; ++i) st.bindBorrowed(static_cast<int>(i + 1), pending_[first + i]);
  if (run_) st.bind(kRunParameter, run_).bindTrimmed(kEmployeeParameter, frame_.currentCode());
  const int step = st.step();
  st.reset();
  return step == SQLITE_DONE || step == SQLITE_ROW ? SQLITE_OK : step;
}

host::Status TraceBatch::writePending() {
  const size_t n = pendingLines_;
  pendingLines_ = 0;
  if (n == 0) return {};
  auto failed = [&](int rc, size_t line) {
    return frame_.writeFailed(statusOf(db_.raw(), rc, "RRU"), WriteKind::TraceLine, lineShown(pending_[line]));
  };
  if (n == kTraceBatch) {
    const int rc = insert(batch_, 0, n);
    if (rc == SQLITE_OK) return {};
    // The database undid the transaction: the lines went with it.
    if (frame_.noTransaction()) return failed(rc, 0);
    // Only the statement failed: each line is tried on its own, as it
    // would have been without the batch.
  }
  host::Status first;
  for (size_t i = 0; i < n; ++i) {
    const int rc = insert(one_, i, 1);
    if (rc == SQLITE_OK) continue;
    host::Status s = failed(rc, i);
    if (first.ok()) first = std::move(s);
  }
  return first;
}

void TraceBatch::keep() {
  host::Status written = writePending();
  if (!written.ok() && !failureToTell_) failureToTell_ = std::move(written);
}

}  // namespace platform
