/*
 * Answers the payroll calls with fixed results and opens no database: connection() is null,
 * fetches find no row, sums are zero and writes return a default Status. The path is ignored, and
 * the frame calls may come in any order because they change nothing. sqlLiteral is the one
 * function here that computes its result.
 */
#include "platform/payroll_data.h"

namespace platform {

struct PayrollData::Impl {};

PayrollData::PayrollData(const std::string&) : impl_(std::make_unique<Impl>()) {}
PayrollData::~PayrollData() = default;
sqlite3* PayrollData::connection() { return nullptr; }
// Returns true without filling the record, so the caller's CPT keeps what it held.
bool PayrollData::selectConcept(std::string_view, host::CptRecord&) { return true; }
void PayrollData::loadSystemValues(host::VsyRecord&) {}
void PayrollData::beginRun() {}
void PayrollData::finishRun() {}
void PayrollData::keepCompleteWork() {}
void PayrollData::commitComplete() {}
host::Status PayrollData::selectEmployees(std::string_view) { return {}; }
// False on the first fetch already, so a loop over the employees ends before its first pass.
bool PayrollData::nextEmployee(host::EmpRecord&) { return false; }
host::Status PayrollData::updateEmployee(const host::EmpRecord&) { return {}; }
host::Status PayrollData::selectPolicy(std::string_view) { return {}; }
bool PayrollData::nextPolicy(host::PrfRecord&) { return false; }
host::Status PayrollData::getEmployeeVariable(host::EmvRecord&) { return {}; }
host::Status PayrollData::addEmployeeVariable(const host::EmvRecord&) { return {}; }
host::Status PayrollData::putEmployeeVariable(const host::EmvRecord&) { return {}; }
host::Status PayrollData::getPayrollType(host::TnmRecord&) { return {}; }
host::Status PayrollData::addTraceLine(std::string_view) { return {}; }
std::string PayrollData::VARCPTGEN(std::string_view, std::string_view deflt, std::string_view) {
  return std::string(deflt);
}
double PayrollData::O_SALPRO(std::string_view, std::string_view, double, int32_t) { return 0; }
double PayrollData::O_REVAPE(const host::EmpRecord&, std::string_view, int32_t, int32_t) { return 0; }
double PayrollData::LEERESSO_P(std::string_view, std::string_view) { return 0; }
double PayrollData::LEERVRBTRB(const host::EmpRecord&, uint8_t) { return 0; }
uint8_t PayrollData::O_TABIMP(std::string_view, double, host::TimRecord&) { return 0; }
int64_t PayrollData::failedEmployeeUpdates() const { return 0; }
int64_t PayrollData::failedWrites() const { return 0; }

// Doubling the quote keeps it inside the literal: a'b becomes 'a''b', and an empty value becomes
// ''. Other characters are copied unchanged.
std::string sqlLiteral(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace platform
