// The payroll database behind the host's data and function libraries, on
// tiny real databases.
#include "platform/payroll_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/day_number.h"
#include "tests/support/fixture.h"

namespace {

using fixture::Database;
using fixture::Session;

int32_t day(const char* iso) { return *host::parseIsoDate(iso); }

TEST(PayrollDataRead, EmployeeRecordFromTheSelection) {
  Database db;
  db.employee({.code = "E1", .apellidos = "PEREZ", .nombres = "ANA", .hired = "2014-03-01", .porcRetencion = 4.5});
  Session s(db);
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.EMP.EMPLEADO.full(), "E1" + std::string(18, ' '));
  EXPECT_EQ(s.host.EMP.APELLIDOS.str(), "PEREZ");
  EXPECT_EQ(s.host.EMP.F_ANTIGUEDAD, day("2014-03-01"));
  EXPECT_EQ(s.host.EMP.PORC_RETENCION, 4.5);
}

}  // namespace
