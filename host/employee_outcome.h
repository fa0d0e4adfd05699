// What became of one employee the procedure fetched, as it tells the host
// once per employee (Host::employeeOutcome): posted (on the report, and
// whether its record is to be written), or left out by one of the
// procedure's own rules, with the figures of its report line.
//
// The host records it; the procedure's outputs do not depend on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

enum class Outcome : uint8_t {
  Posted,            // on the report; `updated` says whether its record is written
  HiredAfterPeriod,  // hired on or after the end of the period
  KeptInProcedure1,  // procedure "1" and RetSemPm1Ps4 "S": left out before the calculation
  TooFewDays,        // fewer days of service than RteTopDias
  NoIncome,          // ERR# 1: no accumulated income in the window
  InvalidDivisor,    // ERR# 2: a divisor in months that cannot be used
  OtherError,        // ERR# of another value
  NoUvtValue,        // the year has no UVT value: the run ends at this employee
};

// The figures of the report line, as its fields hold them (rounded to their
// pictures); all 0 for an employee left out before the calculation.
struct ReportFigures {
  double income = 0;            // RPT:BASEDEV, the income of the window
  double salary = 0;            // RPT:SALARIO, the monthly income
  double mandatoryWindow = 0;   // RPT:BASEDED
  double mandatory = 0;         // RPT:DED_OBL, monthly mandatory deductions
  double exempt = 0;            // RPT:SLR_EXN, monthly exempt income
  double deductible = 0;        // RPT:DEDUCIBLE, the work-variable deductibles
  double healthWindow = 0;      // RPT:BASESAL
  double healthDeductible = 0;  // RPT:DED_SAL
  double baseUvt = 0;           // RPT:BASE after the tax table: the monthly base in UVT
  double divisor = 0;           // RPT:DENOM_1
  double healthDivisor = 0;     // RPT:DENOM_3
};

struct EmployeeOutcome {
  Outcome outcome = Outcome::Posted;
  bool updated = false;              // Posted: the record was handed to Host::updateEmployee
  int32_t err = 0;                   // ERR#
  int32_t daysWorked = 0;            // LOC:DIASLAB (0 when not counted yet)
  double percentage = 0;             // RPT:RFTE_ACT, the percentage on the report
  std::string_view procedureBefore;  // LOC:PROCEDIMTO
  std::string_view procedureAfter;   // LOC:PROCEDIMTO2
  ReportFigures figures;
};

}  // namespace host
