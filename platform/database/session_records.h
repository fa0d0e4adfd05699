// The payroll's records as a run reads them, read through the command's
// toolkit (sql_session.h) from a database whose columns hold the types
// they declare (a server's): the policy record, the system values, the
// tables a run reads once, an employee's row, work variables and
// movements. Each value is made what the run's own readers make of it
// (payroll_records.h, payroll_tables.h, employee_selection.h,
// movement_reader.h): a number that is not finite or too large reads as 0,
// NULL as 0 or as no date, keys without their trailing blanks, rows in the
// order the run reads them. So a fingerprint made from them is the one a
// run made from the same rows in a SQLite file.
//
// Every failed read throws Error.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/records.h"
#include "platform/database/fingerprint.h"
#include "platform/database/movement_reader.h"
#include "platform/database/sql_session.h"

namespace platform {

// The first row of PRF (the run's policy query reads them all and keeps the
// first), zeros when there is none.
host::PrfRecord readPolicyRecord(SqlSession& db);
// The first row of VSY; zeros when there is none.
host::VsyRecord readSystemValues(SqlSession& db);
// The parameters of concept `code`, every grouping, the UVT of `year` and
// the tax table of `clase`.
RunTables readRunTables(SqlSession& db, std::string_view code, std::string_view year, std::string_view clase);
// The employee `code` (trailing blanks ignored); false when there is no
// such row, or its code is longer than the record holds (the run skips it).
bool readEmployee(SqlSession& db, std::string_view code, host::EmpRecord& emp);
// The work variable `number` of the employee; 0 when there is none.
double readWorkVariable(SqlSession& db, const host::EmpRecord& emp, int64_t number);
// Every movement of employee `code` with a date, by concept, then by date
// and written order; its digest made.
EmployeeMovements readMovements(SqlSession& db, std::string_view code);

}  // namespace platform
