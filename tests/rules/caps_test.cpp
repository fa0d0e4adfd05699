/*
 * A table of value, cap and expected result pins applyCap as a plain minimum: a cap of 0 or below
 * has no special meaning and still lowers a larger value.
 */
#include "rules/caps.h"

#include <gtest/gtest.h>

namespace {

using srfsm::applyCap;

TEST(ApplyCap, OnlyACapBelowTheValueApplies) {
  struct Case {
    const char* name;
    double value, cap, want;
  };
  const Case cases[] = {
      {"cap below the value", 300'000, 250'000, 250'000}, {"value equal to the cap stays", 250'000, 250'000, 250'000},
      {"cap above the value", 200'000, 250'000, 200'000}, {"cap 0 applies to a positive value", 100, 0, 0},
      {"negative value under a cap of 0", -5, 0, -5},     {"negative cap", 10, -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(applyCap(c.value, c.cap), c.want) << c.name;
}

}  // namespace
