// What a run leaves of each employee on either backend, and the check that
// a run cut short (killed, or met a fault) left every employee whole or
// untouched, compared with the same company's run that was not cut.
//
// Whole: the employee's row (percentage, procedure) and variable are the
// faultless run's, and so is its block of trace lines (from its line
// " RetDebugEmp " to the next one), line for line; and, when the run keeps a
// record (CORRIDAS), it has a result row. Untouched: the row as before, no
// variable, no trace block, and no result row unless the faultless run
// leaves it untouched too. The employees must start with a percentage no run
// gives (-1), no variable and no trace.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/backend.h"

namespace fixture {

struct RunOutcome {
  std::vector<std::string> trace;                // RRU's texts by ID
  std::map<std::string, std::string> employees;  // code -> percentage|procedure
  std::map<std::string, std::string> variables;  // code -> value
  std::set<std::string> results;                 // codes with a result row of run 1 (not one added at its end)
  bool recorded = false;                         // run 1 is in CORRIDAS
  bool operator==(const RunOutcome& o) const { return employees == o.employees && variables == o.variables; }
};

RunOutcome outcomeOf(const PayrollDatabase& db);
// The same of a database a command takes (a path or a URI).
RunOutcome outcomeOf(const std::string& db);

// The trace cut into blocks: what comes before the first employee, then one
// block per employee, each starting at its line " RetDebugEmp ".
std::vector<std::vector<std::string>> traceBlocks(const std::vector<std::string>& trace);
// The employee of a block, by its line " Empleado "; empty for one left out.
std::string employeeOfBlock(const std::vector<std::string>& block);

class WholeEmployees {
 public:
  WholeEmployees(RunOutcome before, RunOutcome reference);
  // Fails the test for each employee neither whole nor untouched in `got`;
  // returns the employees it found whole (posted).
  std::set<std::string> check(const RunOutcome& got, const std::string& what) const;
  const RunOutcome& before() const { return before_; }
  const RunOutcome& reference() const { return reference_; }

 private:
  RunOutcome before_, reference_;
  std::map<std::string, std::vector<std::string>> referenceBlock_;
};

}  // namespace fixture
