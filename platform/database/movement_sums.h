// The sums of the current employee's movements by grouping and window
// (O_SALPRO, O_REVAPE), summed in memory from the employee's movements,
// which are read once per employee: on this connection (movement_reader.h),
// or ahead of the run by the read-ahead of the selection, on connections and
// threads of its own, while the run computes the employees before. Either
// way the sums and messages are the same.
//
// The read-ahead is used only while the run has not written MOVIMIENTOS in
// its open transaction (a reader on another connection would not see those
// rows); what it read before such a write is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/database/concept_groupings.h"
#include "platform/database/movement_reader.h"
#include "platform/database/payroll_tables.h"
#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/write_frame.h"

namespace platform {

// The sum of the amounts (or, with `cantidad`, the quantities) of the
// movements of `m`'s concepts `members` (indexes into m.concepts) dated from
// `start` to `end`, days included; not checked for being finite.
double windowSum(const EmployeeMovements& m, const std::vector<uint32_t>& members, int32_t start, int32_t end,
                 bool cantidad);
// The same sum, or 0 when it is not finite, naming the grouping and the
// employee among `problems`.
double checkedWindowSum(const EmployeeMovements& m, const std::vector<uint32_t>& members, int32_t start, int32_t end,
                        bool cantidad, std::string_view grouping, ProblemLog& problems);

class MovementSums {
 public:
  // Prepares the read on `db` (the database at `path`) and watches its
  // writes of MOVIMIENTOS; throws Error when the read cannot be prepared.
  MovementSums(Connection& db, std::string path, ProblemLog& problems, WriteFrame& frame, PayrollTables& tables);
  ~MovementSums();
  MovementSums(const MovementSums&) = delete;
  MovementSums& operator=(const MovementSums&) = delete;

  // The sum of the amounts (or, with `cantidad`, the quantities) of
  // `empleado`'s movements of the concepts of `grouping` dated from `start`
  // to `end`, days included. A sum that is not finite is 0, and named.
  double sum(std::string_view empleado, std::string_view grouping, int32_t start, int32_t end, bool cantidad);

  // The movements of `empleado` as its sums read them (read now unless they
  // are the ones read last).
  const EmployeeMovements& movementsOf(std::string_view empleado) {
    load(empleado);
    return current_;
  }

  // A new selection: what was read ahead for the last one is dropped.
  void selectionChanged();
  // Reads the movements of the selection's `codes` ahead of the run (only
  // for more than one employee, when read-ahead is on and the run has not
  // written MOVIMIENTOS in its open transaction).
  void readAhead(std::vector<std::string> codes);
  // The run fetched the employee at `position` of the selection: the next
  // sums read its movements.
  void employeeChanged(size_t position);
  // Forgets the movements read (a database changed while it is open).
  void forget();

  void setReadAhead(bool on) { readAheadAllowed_ = on; }
  // Employees whose movements came from the read-ahead so far.
  int64_t employeesReadAhead() const { return readAheadCount_; }

 private:
  void load(std::string_view empleado);
  const std::vector<uint32_t>& members(std::string_view grouping);

  Connection& db_;
  std::string path_;
  ProblemLog& problems_;
  WriteFrame& frame_;
  PayrollTables& tables_;
  MovementReader reader_;
  std::unique_ptr<MovementPrefetch> prefetch_;
  bool loaded_ = false;
  EmployeeMovements current_;
  size_t position_ = 0;  // in the selection, of the employee fetched last
  // The concepts of each grouping among the current employee's, by index.
  ConceptGroupings groupings_;
  bool readAheadAllowed_ = true;
  // This connection wrote MOVIMIENTOS in its open transaction; what was
  // read ahead before it is out of date.
  bool movementsWritten_ = false;
  bool readAheadStale_ = false;
  int64_t readAheadCount_ = 0;
};

}  // namespace platform
