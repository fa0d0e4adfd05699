// The fingerprint of what one employee's result depends on: a 128-bit
// XXH3 hash (libxxhash) of the values as the run read them, written as 32
// hexadecimal digits.
//
// XXH3 and not a cryptographic hash: the fingerprint tells a reviewed
// result from one the data no longer gives (a movement, an employee row or
// a parameter changed since the draft), it is not a seal against someone
// who forges data on purpose; and it must cost almost nothing per employee
// (a few microseconds of SHA-256 over an employee's movements would be a
// tenth of the run).
//
// What goes in, each value with its kind and length so that no two inputs
// run together: the run's inputs (the concept's parameters, the groupings,
// the year's UVT value, the tax table of the policy's class, the policy
// record and the system values), then the employee's row as read, the work
// variables it read (by number), and, for an employee who was calculated,
// all of its movements (concept, day, amount, quantity). The run computes it
// from what it read anyway; the approval computes it again the same way
// from the database as it is then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/records.h"
#include "platform/database/tax_table.h"

namespace platform {

struct EmployeeMovements;

// What a run's results depend on in the tables it reads once, as read:
// the parameters of its concept, every grouping's concepts, the UVT value
// of its year and the tax table of its class. Keys without their trailing
// blanks; the parameters and groupings in any order (they are added sorted).
struct RunTables {
  struct TaxRow {
    bool desdeNull = false;
    double desde = 0;
    bool hastaNull = false;
    double hasta = 0;
    double var1 = 0, var2 = 0, var3 = 0;
  };
  std::string code;
  std::vector<std::pair<std::string, std::optional<std::string>>> parameters;  // (key, value; NULL: none)
  std::vector<std::pair<std::string, std::string>> groupings;                  // (grouping, concept)
  std::string year;
  double uvt = 0;
  std::string clase;
  std::vector<TaxRow> taxTable;  // in the order the run reads it
};

// The run's tables as a run's reader keeps them (the file's and the
// server's alike): the parameters of concept `code` by key, the concepts of
// every grouping, the UVT value of `year` and the rows of `clase`.
RunTables runTablesOf(std::string_view code,
                      const std::unordered_map<std::string, std::optional<std::string>>& parameters,
                      const std::unordered_map<std::string, std::unordered_set<std::string>>& groupings,
                      std::string_view year, double uvt, std::string_view clase,
                      const std::vector<TaxTableRow>& taxTable);

class Fingerprint {
 public:
  Fingerprint() { bytes_.reserve(512); }
  Fingerprint(const Fingerprint&) = delete;
  Fingerprint& operator=(const Fingerprint&) = delete;

  Fingerprint& text(std::string_view t);
  Fingerprint& real(double v);  // by its bits: 0.1 + 0.2 is not 0.3
  Fingerprint& whole(int64_t v);

  Fingerprint& employee(const host::EmpRecord& emp);
  // The work variables read, (number, value), in any order.
  Fingerprint& workVariables(const std::vector<std::pair<int, double>>& read);
  // The movements' own digest (digestMovements), 16 bytes.
  Fingerprint& movements(const EmployeeMovements& m);
  Fingerprint& policy(const host::PrfRecord& prf, const host::VsyRecord& vsy);
  Fingerprint& runTables(RunTables tables);

  // The 32 hexadecimal digits of what was added so far.
  std::string hex() const;
  // The same into `out`, whose room is used again.
  void hexInto(std::string& out) const;
  // Starts again from nothing, keeping its room: one fingerprint made for
  // every employee of a run allocates nothing per employee.
  void restart() { bytes_.clear(); }

 private:
  // The values are laid end to end and hashed at once: one call of the hash
  // per value would cost more than the rest of the employee's record.
  void add(const void* bytes, size_t n) { bytes_.append(static_cast<const char*>(bytes), n); }
  std::string bytes_;
  std::vector<std::pair<int, double>> sorted_;  // workVariables' own, used again
};

// Sets the digest of `m` (EmployeeMovements::digestHigh, digestLow): XXH3
// of every concept with its movements' day, amount and quantity, in the
// order read. The readers make it as they read, off the run's thread.
void digestMovements(EmployeeMovements& m);

}  // namespace platform
