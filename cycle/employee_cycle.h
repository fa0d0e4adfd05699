// The calculation run: the process routine that the procedure's frame calls
// once. It sets the trace switch, checks the period dates, reads the
// run-level parameters, loads the policy record, selects the employees with
// the user's filter and walks them: the hire-date skip, the rules for
// employees still under procedure "1", minimum service, the per-employee
// parameters, the year's UVT value, days worked, the divisors, the pipeline
// and the posting of each employee.
//
// The user's filter (GLO:FILTRADO) only ever narrows the selection: it is
// one condition, in brackets, after the two fixed ones (employee_filter.h),
// and the host refuses a query that would do anything but read. The run
// itself refuses a filter that would not stay in its brackets, and an
// employee query longer than the host's SQL text (host::kMaxSqlText
// characters) rather than cut it. Either way the query goes to the
// clipboard, the stop message shows it, and no employee is fetched.
//
// f_I$ starts every employee at LOC:F_INI; the minimum-service count uses
// the hire date directly and does not move it.
//
// It returns normally in every case (dates not set, no UVT value, a failed
// selection the user goes on from); a stop message answered "end" unwinds
// with host::ApplicationEnded.
#pragma once

#include "run/state.h"

namespace srfsm {

void calculationRun(Run& run);

}  // namespace srfsm
