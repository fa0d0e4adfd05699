/*
 * Answers sums from one employee's movements held in current_. sum and movementsOf both go through
 * load, which fills current_ from the read-ahead if that can supply the employee and otherwise
 * over this connection; members then turns a grouping into concept indexes, and windowSum adds the
 * matching days. SQLite hooks keep the flags that decide when a read-ahead may start or be used. A
 * new selection calls selectionChanged before readAhead, and employeeChanged before each
 * employee's sums, since the read-ahead is asked by position too.
 */
#include "platform/database/movement_sums.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/fixed_text.h"
#include "platform/texts/database.h"

namespace platform {

MovementSums::MovementSums(Connection& db, std::string path, ProblemLog& problems, WriteFrame& frame,
                           PayrollTables& tables)
    : db_(db), path_(std::move(path)), problems_(problems), frame_(frame), tables_(tables), reader_(db) {
  // The two flags end differently: movementsWritten_ lasts until commit or rollback, but
  // readAheadStale_ until a new read-ahead starts, because rows read before the write stay
  // outdated after the commit.
  sqlite3_update_hook(
      db_.raw(),
      [](void* self, int, const char*, const char* table, sqlite3_int64) {
        if (sqlite3_stricmp(table, "MOVIMIENTOS") != 0) return;
        static_cast<MovementSums*>(self)->movementsWritten_ = true;
        static_cast<MovementSums*>(self)->readAheadStale_ = true;
      },
      this);
  sqlite3_commit_hook(
      db_.raw(),
      [](void* self) {
        static_cast<MovementSums*>(self)->movementsWritten_ = false;
        // Zero lets the commit go on; any other value makes SQLite roll back instead.
        return 0;
      },
      this);
  sqlite3_rollback_hook(
      db_.raw(), [](void* self) { static_cast<MovementSums*>(self)->movementsWritten_ = false; }, this);
}

MovementSums::~MovementSums() {
  // The hooks hold a pointer to this object, so they must be gone before it is.
  sqlite3_update_hook(db_.raw(), nullptr, nullptr);
  sqlite3_commit_hook(db_.raw(), nullptr, nullptr);
  sqlite3_rollback_hook(db_.raw(), nullptr, nullptr);
}

void MovementSums::selectionChanged() {
  prefetch_.reset();
  loaded_ = false;
}

void MovementSums::readAhead(std::vector<std::string> codes) {
  if (codes.size() <= 1 || !readAheadAllowed_ || movementsWritten_) return;
  prefetch_ = MovementPrefetch::start(path_, std::move(codes));
  readAheadStale_ = false;
}

void MovementSums::employeeChanged(size_t position) {
  position_ = position;
  loaded_ = false;  // the next employee's sums read the movements afresh
}

void MovementSums::forget() {
  loaded_ = false;
  prefetch_.reset();  // what it read may be out of date now
  current_ = {};
  groupings_.clear();  // the tables are read again
}

void MovementSums::load(std::string_view empleado) {
  const std::string_view code = host::rtrim(empleado);
  if (loaded_ && current_.code == code) return;
  loaded_ = true;
  groupings_.employee();
  if (readAheadStale_) prefetch_.reset();
  if (prefetch_ && prefetch_->take(position_, code, current_)) {
    ++readAheadCount_;
  } else {
    reader_.read(code, current_);
  }
  const std::string& of = current_.code;
  // Reported here rather than in either source, so that both give the same messages.
  if (current_.rc != SQLITE_DONE) frame_.readFailed(texts::rowsOf("MOVIMIENTOS", of));
  if (current_.undated > 0) problems_.add(texts::undatedMovements(of, current_.undated));
  for (const auto& [column, bad] :
       {std::pair<const char*, const EmployeeMovements::Damaged&>{"VALOR", current_.badValor},
        {"CANTIDAD", current_.badCantidad}})
    if (bad.count > 0) problems_.add(texts::badMovementValues(column, of, bad.count, bad.first));
}

const std::vector<uint32_t>& MovementSums::members(std::string_view grouping) {
  return groupings_.members(current_, std::string(host::rtrim(grouping)),
                            [&](const std::string& key) { return tables_.conceptsOf(key); });
}

// conceptStart[c] and conceptStart[c + 1] bound one concept's movements, which must be in day
// order for the binary search. With conceptStart 0, 3, 5, member 1 covers movements 3 and 4; if
// their days are 10 and 20, the window 15 to 20 adds only the second.
double windowSum(const EmployeeMovements& m, const std::vector<uint32_t>& members, int32_t start, int32_t end,
                 bool cantidad) {
  double total = 0;
  for (uint32_t c : members) {
    auto first = m.movements.begin() + static_cast<std::ptrdiff_t>(m.conceptStart[c]);
    auto last = m.movements.begin() + static_cast<std::ptrdiff_t>(m.conceptStart[c + 1]);
    auto from = std::lower_bound(first, last, start, [](const Movement& x, int32_t d) { return x.day < d; });
    for (auto x = from; x != last && x->day <= end; ++x) total += cantidad ? x->cantidad : x->valor;
  }
  return total;
}

double MovementSums::sum(std::string_view empleado, std::string_view grouping, int32_t start, int32_t end,
                         bool cantidad) {
  load(empleado);
  // Tested after load, so even an empty window reads the employee and reports its damaged
  // movements.
  if (start > end) return 0;
  return checkedWindowSum(current_, members(grouping), start, end, cantidad, grouping, problems_);
}

double checkedWindowSum(const EmployeeMovements& m, const std::vector<uint32_t>& members, int32_t start, int32_t end,
                        bool cantidad, std::string_view grouping, ProblemLog& problems) {
  const double total = windowSum(m, members, start, end, cantidad);
  // Finite amounts can still add up past the range of a double.
  if (!std::isfinite(total)) {
    problems.add(texts::groupingSumTooLarge(host::rtrim(grouping), m.code));
    return 0;
  }
  return total;
}

}  // namespace platform
