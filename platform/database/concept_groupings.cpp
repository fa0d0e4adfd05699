/*
 * Resolves a grouping's set of concepts into positions in the employee's movements. Concept
 * numbers and memberships outlive the employee, so a text is looked up in a grouping's set once
 * until clear(); only the employee's own numbering is rebuilt.
 */
#include "platform/database/concept_groupings.h"

namespace platform {

std::vector<uint32_t> ConceptGroupings::learn(const EmployeeMovements& m, const std::string& grouping,
                                              const std::unordered_set<std::string>* concepts) {
  std::vector<uint32_t> list;
  if (!concepts) return list;  // nothing kept: the groupings may not be read yet
  if (!numbered_) {
    employee_.clear();
    for (const std::string& c : m.concepts)
      employee_.push_back(numbers_.try_emplace(c, static_cast<uint32_t>(numbers_.size())).first->second);
    numbered_ = true;
  }
  std::vector<int8_t>& known = membership_[grouping];
  // Later employees may have brought new concepts, so an older table is lengthened with -1 before
  // it is indexed by their numbers.
  if (known.size() < numbers_.size()) known.resize(numbers_.size(), -1);
  for (uint32_t i = 0; i < employee_.size(); ++i) {
    int8_t& member = known[employee_[i]];
    if (member < 0) member = concepts->count(m.concepts[i]) ? 1 : 0;
    if (member) list.push_back(i);
  }
  return list;
}

void ConceptGroupings::clear() {
  numbers_.clear();
  employee_.clear();
  membership_.clear();
  // The employee's numbers refer to the emptied table, so they must be made anew too.
  employee();
}

}  // namespace platform
