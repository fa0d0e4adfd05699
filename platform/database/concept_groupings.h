// Which of an employee's concepts belong to a grouping, on a file and on a
// server alike. Each concept text is numbered the first time a run meets it
// and its membership in a grouping is learnt the first time that grouping
// asks about it; an employee's concepts are then looked up once for all the
// groupings, not once for each.
//
// A grouping is known by its name; the sets of concepts behind the names
// must stay as they are until clear() (the tables are read again).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/database/movement_reader.h"

namespace platform {

class ConceptGroupings {
 public:
  // Numbers the concepts of the employee whose movements are `m`: call it
  // when they are read, before members().
  void employee(const EmployeeMovements& m);
  // The indexes into m.concepts, in order, of the concepts of `grouping`
  // (`concepts`: none when null, a grouping without concepts).
  std::vector<uint32_t> members(const EmployeeMovements& m, const std::string& grouping,
                                const std::unordered_set<std::string>* concepts);
  // Forgets every number and membership.
  void clear();

 private:
  std::unordered_map<std::string, uint32_t> numbers_;  // concept text -> number
  std::vector<uint32_t> employee_;                     // the number of each concept of the employee
  // By grouping, by concept number: 1 a member, 0 not, -1 not yet asked.
  std::unordered_map<std::string, std::vector<int8_t>> membership_;
};

}  // namespace platform
