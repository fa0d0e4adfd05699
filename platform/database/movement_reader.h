// One employee's payroll movements, read in one pass over the covering index
// MOVIMIENTOS(EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD): the concepts in
// index order, each concept's movements in order of date and then of rowid,
// the order in which the accumulations add them. Damage is counted here, not
// told: the run names it when the employee's sums use the movements.
//
// MovementPrefetch reads the movements of a selection's employees, in the
// selection's order, on a read-only connection and a thread of its own, a
// few employees ahead of the run: while the run computes one employee, the
// history of the next ones is read. The run never writes MOVIMIENTOS, so
// what is read ahead is what the run would read itself; anything the
// prefetch could not read whole is read again by the run, on its own
// connection, as if there were no prefetch.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/database/sqlite_toolkit.h"

namespace platform {

// The SQL function through which SQLite hands the reader each row of an
// employee's movements, on every connection that reads them; no other
// query may call it.
inline constexpr const char* kMovementCollectFunction = "srfsm_movimientos";

struct Movement {
  int32_t day;
  int64_t rowid;
  double valor;
  double cantidad;
};

struct EmployeeMovements {
  size_t position = 0;  // in the selection (prefetch only)
  std::string code;     // without trailing blanks
  std::vector<std::string> concepts;
  std::vector<size_t> conceptStart;  // concept i: movements [conceptStart[i], conceptStart[i + 1])
  std::vector<Movement> movements;
  // Movements left out of every sum: no valid date.
  int64_t undated = 0;
  // Amounts and quantities that read as 0 (see numberOf), the first shown.
  struct Damaged {
    int64_t count = 0;
    std::string first;
  } badValor, badCantidad;
  int rc = SQLITE_DONE;  // how the read ended: SQLITE_DONE, or the error that cut it short
  // The fingerprint of the movements as read (fingerprint.h), made by the
  // reader, on the reader's thread.
  uint64_t digestHigh = 0, digestLow = 0;
};

class MovementReader {
 public:
  // Prepares the read on `db`; throws Error when it cannot be prepared.
  explicit MovementReader(Connection& db);
  MovementReader(const MovementReader&) = delete;
  MovementReader& operator=(const MovementReader&) = delete;
  // Reads the movements of `code` (trailing blanks ignored) into `out`.
  void read(std::string_view code, EmployeeMovements& out);

 private:
  static void collectRow(sqlite3_context* context, int argc, sqlite3_value** argv);
  static void collectEnd(sqlite3_context* context);
  void add(sqlite3_value** argv);
  void collect(Statement& read, EmployeeMovements& out);
  std::optional<int32_t> dayOf(std::string_view isoText);

  // One pass over the index range with the rows handed to collectRow (the
  // column values reach it without a result row each), and the same read in
  // order of concept, for a range that does not come in that order.
  Statement collect_, ordered_;
  EmployeeMovements* target_ = nullptr;
  // Day numbers of the ISO dates of 1900 to 2155 already seen, by year,
  // month and day: every movement carries one, a year of history has a few
  // hundred distinct ones.
  std::vector<int32_t> days_;
};

class MovementPrefetch {
 public:
  // Starts reading ahead the movements of `codes` (the selection, in its
  // order) from the database at `path`; nullptr when it cannot be opened
  // for reading alongside the run (the run then reads them itself).
  static std::unique_ptr<MovementPrefetch> start(const std::string& path, std::vector<std::string> codes);
  ~MovementPrefetch();  // stops the reading and waits for its threads
  MovementPrefetch(const MovementPrefetch&) = delete;
  MovementPrefetch& operator=(const MovementPrefetch&) = delete;

  // When the movements of the selection's employee at `position` were read
  // whole for `code`, swaps them into `into` (whose buffers are used again
  // for a later employee) and returns true. What was read for earlier
  // positions is dropped.
  bool take(size_t position, std::string_view code, EmployeeMovements& into);

 private:
  // A reader of its own connection and thread, for the positions
  // first, first + lanes, first + 2 x lanes, ...
  struct Lane {
    Connection db;
    std::deque<EmployeeMovements> ready;
    std::vector<EmployeeMovements> spare;
    bool finished = false;
    bool waiting = false;          // the reader waits for room
    std::condition_variable room;  // woken when half the lane is taken
    std::thread thread;
  };

  explicit MovementPrefetch(std::vector<std::string> codes);
  void readAhead(size_t first);
  size_t perLane() const;  // employees a lane holds at most

  std::vector<std::string> codes_;
  std::mutex mutex_;
  std::condition_variable ready_;  // woken when the run waits and a lane has more
  bool runWaiting_ = false;
  bool stop_ = false;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace platform
