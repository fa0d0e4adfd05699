// The law's data files: the project's own read whole, and a copy of them
// changed at one place refused with the file, the line and the fault.
#include "app/law_data.h"

#include <gtest/gtest.h>

#include "app/cli.h"
#include "tests/app/command.h"
#include "tests/support/law.h"

namespace {

// The message with which the files of `folder` are refused; "(read)" when
// they are not.
std::string refusalOf(const apptest::Folder& folder) {
  // Only app::Refused is caught. Another kind of exception leaves this helper and fails the test,
  // so it can't pass for a refusal.
  try {
    (void)app::readLawBook(folder.path().string());
  } catch (const app::Refused& e) {
    return e.what();
  }
  // None of the expected faults occurs in this text, so a folder that is accepted fails the
  // caller's search and is shown as "(read)".
  return "(read)";
}

TEST(LawData, TheProjectsFilesHoldEveryVersion) {
  const app::LawBook& book = fixture::lawBook();
  EXPECT_EQ("2014, 2017, 2019, 2020 y 2023", book.codes());
  // Fatal on purpose: versions[0] is read below and would be out of bounds in an empty book.
  ASSERT_EQ(5u, book.versions.size());
  // Both sides of a boundary: a version is in force from its own DESDE, that day included, so the
  // day before still gives 2014.
  EXPECT_EQ("2014", book.inForceOn(*host::parseIsoDate("2016-12-31")).code);
  EXPECT_EQ("2017", book.inForceOn(*host::parseIsoDate("2017-01-01")).code);
  const host::LeyRecord& v2014 = book.versions[0].record;
  EXPECT_FALSE(v2014.TOPE_GLOBAL.present);            // none found for 2013-2016
  EXPECT_EQ(3800, v2014.PENSION_VOLUNTARIA_AFC.UVT);  // unconfirmed, recorded only
  for (const app::LawVersion& v : book.versions) {
    SCOPED_TRACE(v.code);
    // Version 2014 has no overall cap, so the common figures below hold from 2017 on.
    if (v.code == "2014") continue;
    EXPECT_EQ(40, v.record.TOPE_GLOBAL.PORCENTAJE);
    // Version 2023 lowers both caps, and its 25 % exemption is counted by the year (790 UVT, "A")
    // where the earlier versions count by the month (240 UVT, "M").
    EXPECT_EQ(v.code == "2023" ? 1340 : 5040, v.record.TOPE_GLOBAL.UVT);
    EXPECT_EQ(v.code == "2023" ? 790 : 240, v.record.RENTA_EXENTA_25.UVT);
    EXPECT_EQ(v.code == "2023" ? "A" : "M", v.record.RENTA_EXENTA_25.PERIODO.str());
    EXPECT_EQ(10, v.record.DEPENDIENTES.PORCENTAJE);
    EXPECT_EQ(32, v.record.DEPENDIENTES.UVT);
    EXPECT_EQ(16, v.record.MEDICINA_PREPAGADA.UVT);
    EXPECT_EQ(100, v.record.INTERESES_VIVIENDA.UVT);
    EXPECT_EQ(41, v.record.ALIMENTACION.UVT);
    EXPECT_EQ(310, v.record.ALIMENTACION_SALARIO.UVT);
    EXPECT_EQ("N", v.record.RETENCION_MINIMA.str());
  }
}

// One edit of one file. As the first occurrence is replaced, `from` has to be long enough to hit
// the intended row, hence the neighbouring columns in some cases.
struct BadCase {
  const char* name;
  const char* file;  // which file is changed
  const char* from;  // the text replaced (its first occurrence)
  const char* to;
  const char* fault;  // part of the message
};

TEST(LawData, ACopyChangedAtOnePlaceIsRefused) {
  // Some edits break two rules at once, and the expected text fixes which one is reported.
  // Renaming 2023's TOPE_GLOBAL to RENTA_EXENTA_25 also leaves 2023 without TOPE_GLOBAL, yet the
  // repeated cap is the fault named.
  const BadCase cases[] = {
      {"a version twice", app::kLawVersionsFile, "2019,2019-01-01", "2017,2019-01-01",
       "law_versions.csv, línea 21: la versión 2017 está dos veces"},
      {"a version not a year", app::kLawVersionsFile, "2019,2019-01-01", "2O19,2019-01-01",
       "la versión '2O19' no es un año de cuatro cifras"},
      {"the first version not 2014", app::kLawVersionsFile, "2014,2013-01-01", "2013,2013-01-01",
       "la primera versión es 2013"},
      {"a date not ISO", app::kLawVersionsFile, "2019,2019-01-01", "2019,2019-13-01",
       "DESDE '2019-13-01' no es una fecha AAAA-MM-DD"},
      {"dates not increasing", app::kLawVersionsFile, "2020,2020-01-01", "2020,2018-01-01",
       "DESDE 2018-01-01 no es posterior al DESDE de la versión anterior (2019-01-01)"},
      {"an empty table class", app::kLawVersionsFile, "\",2019,N,S", "\",,N,S", "CLASE_TIM está vacía"},
      {"a switch not S or N", app::kLawVersionsFile, "\",2020,N,S,\"Ley 2277", "\",2020,N,X,\"Ley 2277",
       "SALUD_ANO_ANTERIOR es 'X'; debe ser S o N"},
      {"a cap of no version", app::kLawCapsFile, "2023,RENTA_EXENTA_25", "2024,RENTA_EXENTA_25",
       "el tope es de la versión 2024"},
      {"an unknown cap", app::kLawCapsFile, "2023,TOPE_GLOBAL", "2023,TOPE_MUNDIAL",
       "el tope 'TOPE_MUNDIAL' no es ninguno"},
      {"a cap twice", app::kLawCapsFile, "2023,TOPE_GLOBAL", "2023,RENTA_EXENTA_25",
       "el tope RENTA_EXENTA_25 de la versión 2023 está dos veces"},
      {"a period not MES or ANO", app::kLawCapsFile, "790,ANO", "790,DIA", "PERIODO es 'DIA'"},
      {"a UVT not positive", app::kLawCapsFile, "1340,ANO", "0,ANO", "UVT '0' no es un número positivo"},
      {"a UVT with a thousands separator", app::kLawCapsFile, "1340,ANO", "1.340.0,ANO", "UVT '1.340.0'"},
      {"a percentage over 100", app::kLawCapsFile, "2023,TOPE_GLOBAL,40", "2023,TOPE_GLOBAL,140",
       "PORCENTAJE '140' no es un número de 0 a 100"},
      {"a column missing", app::kLawCapsFile, "LEY,TOPE,PORCENTAJE,UVT,PERIODO", "LEY,TOPE,PORCENTAJE,UVT,PERIOD",
       "falta la columna PERIODO"},
  };
  const std::string data = fixture::sourceFolder("data");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the case, 0 for the first, gives each its own folder name. The subtraction
    // works only while `c` is a reference into the array.
    apptest::Folder folder("law_data_" + std::to_string(&c - cases));
    // Both files are written, one of them unchanged, so the refusal can come only from the edit.
    for (const char* name : {app::kLawVersionsFile, app::kLawCapsFile}) {
      std::string text = apptest::readFile(data + "/" + name);
      // Through string_view the names are compared by content; two const char* would compare
      // addresses.
      if (std::string_view(name) == c.file) {
        const size_t at = text.find(c.from);
        // Stops when the data no longer holds the text; replace would throw at npos.
        ASSERT_NE(std::string::npos, at) << c.from;
        text.replace(at, std::string_view(c.from).size(), c.to);
      }
      apptest::writeFile(folder / name, text);
    }
    const std::string message = refusalOf(folder);
    EXPECT_NE(std::string::npos, message.find(c.fault)) << message;
    // Found at position 0, so the message begins with this prefix.
    EXPECT_EQ(0u, message.find("retefuente: los datos de la ley no se pueden usar: ")) << message;
  }
}

TEST(LawData, AVersionWithoutACapIsRefused) {
  apptest::Folder folder;
  const std::string data = fixture::sourceFolder("data");
  apptest::writeFile(folder / app::kLawVersionsFile, apptest::readFile(data + "/" + app::kLawVersionsFile));
  std::string caps = apptest::readFile(data + "/" + app::kLawCapsFile);
  const size_t at = caps.find("2019,MEDICINA_PREPAGADA");
  // Erases the whole row with its line break, so no blank line stays behind: a row at 100 whose
  // break is at 130 loses 31 characters.
  caps.erase(at, caps.find('\n', at) + 1 - at);
  apptest::writeFile(folder / app::kLawCapsFile, caps);
  EXPECT_NE(std::string::npos, refusalOf(folder).find("a la versión 2019 le falta el tope MEDICINA_PREPAGADA"))
      << refusalOf(folder);
  // The versions file stays, and refusalOf reads the folder afresh, so this second refusal is
  // about the absent caps file.
  std::filesystem::remove(folder / app::kLawCapsFile);
  EXPECT_NE(std::string::npos, refusalOf(folder).find("falta el archivo de los datos de la ley")) << refusalOf(folder);
}

}  // namespace
