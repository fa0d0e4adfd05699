/*
 * Picks the backend once, when the database is opened; from then on the caller owns it and sees
 * only PayrollFront.
 */
#include "platform/database/payroll_front.h"

#include "platform/database/database_uri.h"
#include "platform/database/payroll_data.h"
#include "platform/database/pg_payroll_data.h"

namespace platform {

std::unique_ptr<PayrollFront> openPayrollData(const std::string& word) {
  if (isServerUri(word)) return std::make_unique<ServerPayrollData>(word);
  return std::make_unique<PayrollData>(word);
}

}  // namespace platform
