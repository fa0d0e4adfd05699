/*
 * Reads what a run left in its database into a RunOutcome and compares it, employee by employee,
 * with a faultless run of the same company. The constructor of WholeEmployees indexes the
 * reference trace by employee code. check() first matches the trace blocks, collecting the codes
 * it has seen, and then uses that set while going through the employees' rows, so the two passes
 * must keep this order.
 */
#include "tests/support/whole_employees.h"

#include <gtest/gtest.h>

#include <utility>

namespace fixture {

RunOutcome outcomeOf(const std::string& db) {
  const bool onServer = db.rfind("postgresql:", 0) == 0;
  const auto query = [&](const std::string& sql) {
    return onServer ? backendrows::serverQuery(db, sql) : backendrows::fileQuery(db, sql);
  };
  RunOutcome o;
  for (const auto& r : query("SELECT TEXTO FROM RRU ORDER BY ID")) o.trace.push_back(r[0]);
  for (const auto& r : query("SELECT EMPLEADO, PORC_RETENCION, Procedimto FROM EMP"))
    o.employees[r[0]] = r[1] + "|" + r[2];
  for (const auto& r : query("SELECT EMPLEADO, VALOR FROM EMV")) o.variables[r[0]] = r[1];
  // count(*) gives one row even on an empty table, so the at() calls find a value.
  o.recorded = query("SELECT count(*) FROM CORRIDAS WHERE NUMERO = 1").at(0).at(0) == "1";
  // The rows the end of a run adds for the employees it did not keep are left out.
  for (const auto& r : query("SELECT EMPLEADO FROM RESULTADOS WHERE CORRIDA = 1 AND MOTIVO NOT IN "
                             "('corrida_terminada', 'no_guardado')"))
    o.results.insert(r[0]);
  return o;
}

RunOutcome outcomeOf(const PayrollDatabase& db) { return outcomeOf(db.db()); }

std::vector<std::vector<std::string>> traceBlocks(const std::vector<std::string>& trace) {
  // Starts with one block for the lines before the first marker, so index 0 never belongs to an
  // employee and callers loop from 1.
  std::vector<std::vector<std::string>> b(1);
  for (const std::string& line : trace) {
    if (line.rfind(" RetDebugEmp ", 0) == 0) b.emplace_back();
    b.back().push_back(line);
  }
  return b;
}

std::string employeeOfBlock(const std::vector<std::string>& block) {
  // The prefix is 10 characters long: in " Empleado E1 x" the next space is at 12, giving 2
  // characters, "E1". With no further space the count is huge and substr takes the rest of the
  // line.
  for (const std::string& t : block)
    if (t.rfind(" Empleado ", 0) == 0) return t.substr(10, t.find(' ', 10) - 10);
  return {};
}

WholeEmployees::WholeEmployees(RunOutcome before, RunOutcome reference)
    : before_(std::move(before)), reference_(std::move(reference)) {
  const auto blocks = traceBlocks(reference_.trace);
  for (size_t b = 1; b < blocks.size(); ++b) {
    const std::string code = employeeOfBlock(blocks[b]);
    if (!code.empty()) referenceBlock_[code] = blocks[b];
  }
}

std::set<std::string> WholeEmployees::check(const RunOutcome& got, const std::string& what) const {
  std::set<std::string> traced;
  const auto blocks = traceBlocks(got.trace);
  for (size_t b = 1; b < blocks.size(); ++b) {
    const std::string code = employeeOfBlock(blocks[b]);
    if (code.empty()) continue;  // left out before the calculation: a line " RetDebugEmp " alone
    const auto ref = referenceBlock_.find(code);
    if (ref == referenceBlock_.end()) {
      ADD_FAILURE() << what << ": a block of " << code << " that the faultless run has not";
      continue;
    }
    EXPECT_EQ(blocks[b], ref->second) << what << ": the trace block of " << code << " is not whole";
    // Added even when the comparison above failed, so a damaged block is not reported again as a
    // missing one.
    traced.insert(code);
  }
  std::set<std::string> posted;
  for (const auto& [code, row] : reference_.employees) {
    const auto gotRow = got.employees.find(code);
    if (gotRow == got.employees.end()) {
      ADD_FAILURE() << what << ": employee " << code << " is gone";
      continue;
    }
    // A changed row is the only sign that the employee was posted. `before` must hold every
    // employee of the reference, or at() throws.
    const bool written = gotRow->second != before_.employees.at(code);
    const auto refVar = reference_.variables.find(code);
    const auto gotVar = got.variables.find(code);
    if (written) {
      posted.insert(code);
      EXPECT_EQ(gotRow->second, row) << what << " employee " << code;
      if (refVar != reference_.variables.end()) {
        EXPECT_TRUE(gotVar != got.variables.end() && gotVar->second == refVar->second)
            << what << ": posted without its variable: " << code;
      }
      // A block is demanded only where the faultless run has one.
      EXPECT_TRUE(traced.count(code) || !referenceBlock_.count(code)) << what << ": posted without its trace: " << code;
      if (reference_.recorded) {
        EXPECT_TRUE(got.results.count(code)) << what << ": posted without its result row: " << code;
      }
    } else {
      EXPECT_EQ(gotVar, got.variables.end()) << what << ": a variable without its employee: " << code;
      // A block without a changed row is accepted when the faultless run leaves the row unchanged
      // too.
      EXPECT_FALSE(traced.count(code) && row != before_.employees.at(code))
          << what << ": a trace block without its employee: " << code;
      // A result row of an employee not posted: one the run leaves untouched anyway.
      if (got.results.count(code)) {
        EXPECT_EQ(row, before_.employees.at(code)) << what << ": a result row of unposted " << code;
      }
    }
  }
  return posted;
}

}  // namespace fixture
