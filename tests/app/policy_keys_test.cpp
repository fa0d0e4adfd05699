// The policy keys as three places spell them, which must agree: the
// add-on's parameter table (run/parameters.cpp, the one the run reads by),
// the host's copy that `verificar` checks values with (app/policy_keys.cpp),
// and the table of keys of docs/datos.md that clerks read. Every key is in
// all three, with the same default; the host's kind of each key reads every
// probe text as the add-on's conversion does; the documentation names that
// kind.
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/policy_keys.h"
#include "run/parameters.h"
#include "tests/support/fixture.h"

namespace {

using app::ValueKind;

std::vector<const srfsm::ParameterEntry*> addOnTable() {
  std::vector<const srfsm::ParameterEntry*> all;
  for (size_t i = 0; i < static_cast<size_t>(srfsm::P::count); ++i)
    all.push_back(&srfsm::parameter(static_cast<srfsm::P>(i)));
  return all;
}

TEST(PolicyKeys, TheHostsCopyHasTheAddOnsKeysInOrderWithTheirDefaults) {
  const auto addOn = addOnTable();
  const auto host = app::policyKeys();
  ASSERT_EQ(host.size(), addOn.size());
  for (size_t i = 0; i < addOn.size(); ++i) {
    EXPECT_EQ(host[i].key, addOn[i]->key) << i;
    EXPECT_EQ(host[i].deflt, addOn[i]->deflt) << addOn[i]->key;
    EXPECT_EQ(app::findPolicyKey(std::string(addOn[i]->key) + "  "), &host[i]);
  }
  EXPECT_EQ(app::findPolicyKey("rettopeexn"), nullptr) << "the run tells capitals apart";
}

// Each probe stored by the add-on's own conversion, and read by the host's
// kind: the same fault, range and value taken.
TEST(PolicyKeys, EveryKindReadsATextAsTheAddOnConvertsIt) {
  const char* probes[] = {"x",
                          "1.5",
                          "-1.5",
                          "25",
                          "4000000",
                          "70000",
                          "-70000",
                          "3000000000",
                          "9.2729",
                          "1e3",
                          "0",
                          "-3",
                          "1,5",
                          "  7 ",
                          "739616.9",
                          "3652060",
                          "1234567890123456789012345678901234567"};
  fixture::Database db;
  fixture::Session s(db);
  for (const app::PolicyKey& key : app::policyKeys()) {
    const srfsm::ParameterEntry& entry = srfsm::parameter(static_cast<srfsm::P>(&key - app::policyKeys().data()));
    for (const char* probe : probes) {
      SCOPED_TRACE(std::string(key.key) + " = \"" + probe + "\"");
      const srfsm::Reading run = entry.store(s.run, probe);
      const app::PolicyReading host = app::readPolicyValue(key, probe);
      ASSERT_TRUE(host.set);
      EXPECT_EQ(static_cast<int>(host.fault), static_cast<int>(run.fault));
      if (run.fault == host::NumberFault::None) continue;
      EXPECT_EQ(host.low, run.low);
      EXPECT_EQ(host.high, run.high);
      EXPECT_EQ(host.taken, run.taken);
    }
  }
}

// The rows "| `Key` | what | "default" | form | example |" of the section
// "## Parámetros de la política" of docs/datos.md.
std::map<std::string, std::pair<std::string, std::string>> documentedKeys() {
  std::ifstream in(std::string(RETEFUENTE_SOURCE_DIR) + "/docs/datos.md");
  std::map<std::string, std::pair<std::string, std::string>> keys;
  bool inside = false;
  const std::regex row(R"re(^\| `([^`]+)` \|.*\| "([^"]*)" \| ([^|]+) \|[^|]*\|$)re");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## Parámetros de la política";
    std::smatch m;
    if (inside && std::regex_match(line, m, row)) {
      std::string form = m[3];
      form.erase(form.find_last_not_of(' ') + 1);
      EXPECT_TRUE(keys.emplace(m[1], std::make_pair(m[2], form)).second) << "documented twice: " << m[1];
    }
  }
  return keys;
}

std::string formOf(const app::PolicyKey& k) {
  switch (k.kind) {
    case ValueKind::Text:
      return "texto de " + std::to_string(k.width);
    case ValueKind::ShortText:
      return "texto de hasta " + std::to_string(k.width);
    case ValueKind::Whole:
      return "entero";
    case ValueKind::WholeByte:
      return "entero de 8 bits";
    case ValueKind::Whole16:
      return "entero de 16 bits";
    case ValueKind::Day:
      return "día";
    case ValueKind::Real:
      return "número";
    case ValueKind::RealDiv100:
      return "número ÷ 100";
    case ValueKind::RealMul100:
      return "número × 100";
  }
  return "?";
}

TEST(PolicyKeys, DocsDatosDocumentsEveryKeyOfTheRunAndNoOther) {
  auto documented = documentedKeys();
  for (const srfsm::ParameterEntry* e : addOnTable()) {
    SCOPED_TRACE(std::string(e->key));
    const auto it = documented.find(std::string(e->key));
    ASSERT_NE(it, documented.end()) << "not documented";
    EXPECT_EQ(it->second.first, e->deflt);
    EXPECT_EQ(it->second.second, formOf(*app::findPolicyKey(e->key)));
    documented.erase(it);
  }
  for (const auto& [key, rest] : documented) ADD_FAILURE() << "documented, and the run reads no such key: " << key;
}

}  // namespace
