// The demo company: a made-up payroll of a few hundred employees (or as many
// as asked) with twelve months of history, 2013-12-01 to 2014-11-30, the
// window of the December 2014 semiannual calculation.
//
// Deterministic: each employee comes from a generator seeded with the seed
// and the employee's number, so the same seed gives the same company, and a
// larger company holds the smaller one's employees unchanged. A few
// employees at fixed numbers show the cases the calculation treats apart (see
// the employee numbers named in the source).
#pragma once

#include "platform/database/pg_session.h"
#include "platform/database/sqlite_toolkit.h"

#include <cstdint>

namespace app {

// The largest company: the employee codes are E and six digits.
inline constexpr int64_t kMaxDemoEmployees = 999'999;

struct DemoSettings {
  int64_t employees = 300;
  uint64_t seed = 2014;
  bool trace = true;  // RetDebug 1: every employee traced
};

// What was written, for the command's last line.
struct DemoCounts {
  int64_t employees = 0;
  int64_t movements = 0;
  int64_t workVariables = 0;
};

// Fills a database that has the schema and the reference data: CPT,
// PARAMETROS of concept SRF, AGRUPACIONES, PRF, VSY, TNM, EMP, VARIABLES and
// MOVIMIENTOS. Runs inside the caller's transaction. Throws Refused on a
// database error.
DemoCounts fillDemoCompany(platform::Connection& db, const DemoSettings& settings);
// The same on a server's database: the movements streamed by COPY, the rest
// thousands of rows a statement. Throws platform::Error on a database error.
DemoCounts fillDemoCompany(platform::PgSession& db, const DemoSettings& settings);

}  // namespace app
