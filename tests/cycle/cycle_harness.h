// What the calculation run's tests share: day numbers, a clean set of host
// globals for a half-year period, and a small company whose employees pass
// the pipeline. The host that records what the run shows the user and sends
// to the database is the fixture's (fixture::Session with kRecording).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/day_number.h"
#include "host/globals.h"
#include "tests/support/fixture.h"

namespace cycletest {

inline int32_t day(int y, int m, int d) { return static_cast<int32_t>(host::dayNumber(y, m, d)); }

// The globals are process-wide: every test starts from a clean set, the
// first half of 2014.
inline void resetGlobals(std::string_view filtro = "") {
  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
  host::GLO.F_I = day(2014, 1, 1);
  host::GLO.F_F = day(2014, 6, 30);
  host::GLO.FILTRADO = std::string(filtro);
  host::SYF.ANO = "2014";
  host::SYF.CNFOPCION = "retefuente 1.0";
  host::SYF.DESTINO = "Pantalla";
}

// The year's UVT value, divisors of 6 months and one salary per employee,
// so that every employee the cycle hands to the pipeline comes out without
// an error code.
// A quiet company sets RetDebugEmp blank, so that tracing is off unless a
// test switches it on (not set, it reads "No", which traces the setup).
inline void company(fixture::Database& db, bool quiet = true) {
  if (quiet) db.param("RetDebugEmp", "");
  db.uvt("2014", 27485);
  db.param("RetSemDenB", "6");
  db.grouping("AG", "SUELDO");
}

inline void employeeWithSalary(fixture::Database& db, fixture::Employee e) {
  db.employee(e);
  db.movement(e.code, "SUELDO", "2014-06-30", 3000000);
}

// An employee whose surnames are its code, so that the trace lines that
// name the person name the code.
inline fixture::Employee named(std::string code, std::string hired = "2010-01-01", std::string procedimto = "2") {
  fixture::Employee e;
  e.code = code;
  e.apellidos = code;
  e.nombres = "N";
  e.hired = std::move(hired);
  e.procedimto = std::move(procedimto);
  e.porcRetencion = 99.99;  // no calculation gives this: a row still holding it was not updated
  return e;
}

// The trace lines that start with `prefix`.
inline std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (std::string_view(l).substr(0, prefix.size()) == prefix) out.push_back(l);
  return out;
}

}  // namespace cycletest
