// The texts of a run's data on a PostgreSQL server (pg_payroll_data.h):
// reads that failed, employees whose writes did not go in, the policy
// query's refusal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace texts {

// "no se pudo leer WHAT del servidor: WHY"
std::string serverReadFailed(std::string_view what, std::string_view why);
// The employees of a batch whose writes did not go in as sent, with why
// (which says what became of them).
std::string serverEmployeesNotStored(const std::vector<std::string>& employees, std::string_view why);
// The policy query on a server did not run.
std::string serverPolicyFailed(std::string_view why);

}  // namespace texts
