// The trace lines of a run, inserted into RRU in batches.
//
// A traced employee writes some 50 lines, and a statement per line costs
// more than the rest of its work: inside an employee the lines are held back
// and inserted 32 at a time by one statement, and the rest when the
// employee's work is kept (or when the run's cycle asks at the end of the
// employee, where a failure shows the stop message); they are dropped with
// the employee's work when it is undone. Outside an employee each line is
// inserted at once. A batch that fails is tried again line by line, so that
// what is stored and counted is what single inserts give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/write_frame.h"

namespace platform {

class TraceBatch final : public HeldWork {
 public:
  // Prepares the inserts on `db` and holds its lines back in `frame`'s
  // employees; throws Error when an insert cannot be prepared.
  TraceBatch(Connection& db, const std::string& path, WriteFrame& frame);
  TraceBatch(const TraceBatch&) = delete;
  TraceBatch& operator=(const TraceBatch&) = delete;

  // Adds a line (without its trailing blanks); the status of the inserts
  // made now, or a failure met when the last lines of an employee were
  // written (told at the next line).
  host::Status add(std::string_view text);
  // Inserts the lines held back; the first failure, if any (each failed
  // line is counted). On a failure the lines not inserted are lost, as a
  // line whose insert fails is.
  host::Status writePending();

  // From now on each line is stored with the run `number` and the code of
  // the employee it belongs to (RRU.CORRIDA, RRU.EMPLEADO; blank between
  // employees). REQUIRES: RRU has those columns (run_tables.h). Throws Error
  // when the inserts cannot be prepared.
  void tieTo(int64_t number);

  // HeldWork: the employee's work is kept (its lines are written; a failure
  // is told at the next line), or undone (its lines are dropped).
  void keep() override;
  void drop() override { pendingLines_ = 0; }

 private:
  int insert(Statement& st, size_t first, size_t count);
  void prepareInserts();

  Connection& db_;
  std::string path_;
  int64_t run_ = 0;  // 0 = lines tied to no run
  WriteFrame& frame_;
  Statement one_, batch_;
  // The current employee's lines not yet inserted (the first pendingLines_).
  std::vector<std::string> pending_;
  size_t pendingLines_ = 0;
  std::optional<host::Status> failureToTell_;
};

}  // namespace platform
