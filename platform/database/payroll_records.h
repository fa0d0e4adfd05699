// The host's records read from and written to the payroll database one at a
// time: the run's concept (CPT), the system values (VSY), the policy
// records of the user's policy query (PRF, read whole), the employee
// variables (EMV) and the payroll types (TNM). A key that names no row is
// the host's "record not found"; a failed read or write is told to the
// frame (write_frame.h); damaged values read as 0 and are named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/records.h"
#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/write_frame.h"

namespace platform {

class PayrollRecords {
 public:
  // Prepares the reads and writes on `db`; throws Error when one cannot be
  // prepared.
  PayrollRecords(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame);
  PayrollRecords(const PayrollRecords&) = delete;
  PayrollRecords& operator=(const PayrollRecords&) = delete;

  // The given concept, or the first row of CPT when `code` is empty; false
  // when there is no such concept.
  bool selectConcept(std::string_view code, host::CptRecord& cpt);
  // The first row of VSY; zeros when there is none.
  void loadSystemValues(host::VsyRecord& vsy);

  // The user's policy query, run as a query that may only read and read
  // whole; its columns found by name.
  host::Status selectPolicy(std::string_view sql);
  bool nextPolicy(host::PrfRecord& prf);

  host::Status getEmployeeVariable(host::EmvRecord& emv);
  host::Status addEmployeeVariable(const host::EmvRecord& emv);
  host::Status putEmployeeVariable(const host::EmvRecord& emv);
  host::Status getPayrollType(host::TnmRecord& tnm);

 private:
  Connection& db_;
  ProblemLog& problems_;
  WriteFrame& frame_;
  Statement cptByCode_, cptFirst_, vsyFirst_, emvGet_, emvAdd_, emvPut_, tnmGet_;
  std::vector<host::PrfRecord> policyRows_;
  size_t nextPolicyRow_ = 0;
};

}  // namespace platform
