// The members of a grouping among an employee's concepts, as they change
// from one employee to the next and when the groupings are read again.
#include "platform/database/concept_groupings.h"

#include <gtest/gtest.h>

namespace {

using platform::ConceptGroupings;
using platform::EmployeeMovements;
using Members = std::vector<uint32_t>;

EmployeeMovements withConcepts(std::vector<std::string> concepts) {
  EmployeeMovements m;
  m.concepts = std::move(concepts);
  return m;
}

// A grouping's concepts as the tables give them.
auto are(const std::unordered_set<std::string>* concepts) {
  return [concepts](const std::string&) { return concepts; };
}

TEST(ConceptGroupings, EachEmployeeGetsTheIndexesOfItsOwnConcepts) {
  const std::unordered_set<std::string> devs{"SAL", "TRA"}, ded{"HEX"};
  ConceptGroupings g;
  const EmployeeMovements a = withConcepts({"SAL", "HEX", "TRA"});
  g.employee();
  EXPECT_EQ(Members({0, 2}), g.members(a, "DEVS", are(&devs)));
  EXPECT_EQ(Members({1}), g.members(a, "DED", are(&ded)));
  EXPECT_EQ(Members(), g.members(a, "NADA", are(nullptr)));
  // Asked again for the same employee, a grouping's concepts are not asked for.
  EXPECT_EQ(Members({0, 2}), g.members(a, "DEVS", are(nullptr)));

  // Other concepts, in another order, one of them new and one twice.
  const EmployeeMovements b = withConcepts({"TRA", "NEW", "SAL", "TRA"});
  g.employee();
  EXPECT_EQ(Members({0, 2, 3}), g.members(b, "DEVS", are(&devs)));
  EXPECT_EQ(Members(), g.members(b, "DED", are(&ded)));

  // The groupings read again, with other concepts: nothing learnt before counts.
  const std::unordered_set<std::string> devsNow{"NEW"};
  g.clear();
  g.employee();
  EXPECT_EQ(Members({1}), g.members(b, "DEVS", are(&devsNow)));
}

}  // namespace
