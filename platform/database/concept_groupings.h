// Which of an employee's concepts belong to a grouping, on a file and on a
// server alike. Each concept text is numbered the first time a run meets it
// and its membership in a grouping is learnt the first time that grouping
// asks about it; an employee's concepts are then looked up once for all the
// groupings, not once for each, and each grouping's members are found once
// per employee, however many sums ask for them.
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
  // The next employee: what members() answers from now on is of its
  // movements.
  void employee() {
    numbered_ = false;
    ofEmployee_.clear();
  }
  // The indexes into m.concepts, in order, of the concepts of `grouping`
  // (trimmed), whose concepts conceptsOf(grouping) gives (none when null, a
  // grouping without concepts), asked only the first time for the employee.
  // `m`: the employee's movements, the same until the next employee().
  template <class ConceptsOf>
  const std::vector<uint32_t>& members(const EmployeeMovements& m, const std::string& grouping,
                                       ConceptsOf&& conceptsOf) {
    if (auto it = ofEmployee_.find(grouping); it != ofEmployee_.end()) return it->second;
    return ofEmployee_[grouping] = learn(m, grouping, conceptsOf(grouping));
  }
  // Forgets every number and membership.
  void clear();

 private:
  std::vector<uint32_t> learn(const EmployeeMovements& m, const std::string& grouping,
                              const std::unordered_set<std::string>* concepts);

  std::unordered_map<std::string, uint32_t> numbers_;  // concept text -> number
  std::vector<uint32_t> employee_;                     // the number of each concept of the employee
  bool numbered_ = false;                              // employee_ is the current employee's
  // By grouping, by concept number: 1 a member, 0 not, -1 not yet asked.
  std::unordered_map<std::string, std::vector<int8_t>> membership_;
  // The current employee's members, by grouping.
  std::unordered_map<std::string, std::vector<uint32_t>> ofEmployee_;
};

}  // namespace platform
