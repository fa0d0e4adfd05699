// The law in the tests, from the project's own data files as the command
// reads them, and the small company of the law's worked cases
// (tests/support/law_company/: the rows of CASO1, CASO3 and CASO4, a
// window from 2025-06-01 to 2026-05-31, the mode "S").
//
//   fixture::Database db;
//   fixture::referenceData(db);                 // ESSO and TIM of data/
//   fixture::lawCompany(db);                    // the company's rows
//   fixture::Session s(db, fixture::kRecording);
//   fixture::setLaw(s, "2026-05-31");           // LEY and SYF:ANO as `run --hasta 2026-05-31` sets them
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/csv_table.h"
#include "app/law_choice.h"
#include "app/law_data.h"
#include "app/reference_data.h"
#include "host/day_number.h"
#include "host/globals.h"
#include "platform/database/sqlite_toolkit.h"
#include "tests/support/fixture.h"

namespace fixture {

inline std::string sourceFolder(std::string_view sub) {
  return std::string(RETEFUENTE_SOURCE_DIR) + "/" + std::string(sub);
}

inline const app::LawBook& lawBook() {
  static const app::LawBook book = app::readLawBook(sourceFolder("data"));
  return book;
}

// Loads CSV files into the database (no Session may be open on it).
inline void loadTables(Database& db, const std::string& folder, const std::vector<std::string>& tables,
                       const std::set<std::string>& skipped = {}) {
  platform::Connection c;
  ASSERT_TRUE(c.open(db.path(), platform::Access::ReadWrite).ok());
  for (const std::string& t : tables) app::loadCsvIntoTable(c, t, folder + "/" + t + ".csv", skipped);
  ASSERT_TRUE(c.close().ok());
}

// The UVT values and tax tables of data/, as `retefuente init` loads them.
inline void referenceData(Database& db) {
  platform::Connection c;
  ASSERT_TRUE(c.open(db.path(), platform::Access::ReadWrite).ok());
  app::loadReferenceData(c);
  ASSERT_TRUE(c.close().ok());
}

// The company of the worked cases; its concept SRF and payroll type 01 are
// the fixture's own rows.
inline void lawCompany(Database& db) {
  db.exec("DELETE FROM PRF; DELETE FROM VSY;");
  loadTables(db, sourceFolder("tests/support/law_company"),
             {"PRF", "VSY", "AGRUPACIONES", "PARAMETROS", "EMP", "MOVIMIENTOS"});
}

// The globals of `retefuente run --desde DESDE --hasta HASTA [--ley LEY]`
// and the LEY record of that run, set on the session's host.
inline app::LawChoice setLaw(Session& s, std::string_view desde, std::string_view hasta,
                             std::optional<std::string_view> ley = std::nullopt) {
  const int32_t end = *host::parseIsoDate(hasta);
  const app::LawChoice choice = app::chooseLaw(lawBook(), end, ley, "");
  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
  host::GLO.F_I = *host::parseIsoDate(desde);
  host::GLO.F_F = end;
  host::GLO.ANO = std::to_string(host::YEAR(end));
  host::SYF.ANO = choice.later ? choice.year : std::to_string(host::YEAR(end));
  host::SYF.CNFOPCION = "retefuente 1.0";
  host::SYF.DESTINO = "Pantalla";
  s.host.LEY = app::leyRecord(choice);
  return choice;
}

}  // namespace fixture
