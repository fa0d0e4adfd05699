// The approval of a draft: every employee it would apply has its fingerprint
// computed again from the database as it is now (fingerprint.h), the same
// way the run computed it; when any differs nothing is written and those
// employees are named. Otherwise the reviewed percentages and procedure
// codes (EMP) and employee variables (EMV) are written exactly as the run
// would have written them (through the same writes, in the selection's
// order), the run is marked approved with who and when, all in one
// transaction of the caller's: killed at any point, an approval applies all
// of its employees or none. A draft is approved once; a draft can be
// discarded instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/records.h"
#include "platform/database/employee_selection.h"
#include "platform/database/movement_sums.h"
#include "platform/database/payroll_records.h"
#include "platform/database/payroll_tables.h"
#include "platform/database/pg_session.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

struct ApprovalRequest {
  int64_t run = 0;               // 0 = the last draft
  std::set<std::string> only;    // --solo: these employees only (empty = all)
  std::set<std::string> except;  // --excepto
  std::string user;
};

struct ApprovalOutcome {
  enum class Kind { Applied, Blocked, NoDraft, NotADraft, UnknownCodes, Failed } kind = Kind::Failed;
  int64_t run = 0;
  std::string runKind, runState;         // NotADraft
  std::vector<std::string> codes;        // Blocked: whose data changed; UnknownCodes: not in the run
  int64_t employees = 0, variables = 0;  // Applied: rows written
  std::string failure;                   // Failed: what went wrong (nothing was written)
};

// The parts of the payroll database the approval works with, inside the
// caller's transaction (which holds the write lock).
struct ApprovalParts {
  Connection& db;
  PayrollTables& tables;
  PayrollRecords& records;
  EmployeeSelection& selection;
  MovementSums& movements;
};

ApprovalOutcome approveDraft(ApprovalParts parts, const ApprovalRequest& request);

// Marks draft `run` (0 = the last) discarded; Applied when done.
ApprovalOutcome discardDraft(Connection& db, int64_t run);

// The same on a PostgreSQL server: the fingerprints computed again from the
// server's rows (session_records.h), in one serializable transaction of
// their own that holds the run lock (pg_run_lock.h, waiting up to `wait`).
// Should another session write a row the approval read before it commits,
// nothing is written and the outcome is Failed. Throws Error when the run
// lock cannot be taken.
ApprovalOutcome approveDraft(PgSession& db, const ApprovalRequest& request, std::chrono::milliseconds wait);
ApprovalOutcome discardDraft(PgSession& db, int64_t run, std::chrono::milliseconds wait);

}  // namespace platform
