// The law of a run chosen by date, on the project's own data files: the
// version of the calculation date (or of --ley), the year of application of
// the UVT and the table (a December run: the next year's), the table's
// class of that year, and the refusals; then the LEY record handed to the
// add-on.
#include "app/law_choice.h"

#include <gtest/gtest.h>

#include "app/cli.h"
#include "host/day_number.h"
#include "tests/support/law.h"

namespace {

int32_t day(const char* iso) { return *host::parseIsoDate(iso); }

struct ChoiceCase {
  const char* hasta;  // nullptr: no --hasta
  const char* ley;    // nullptr: by date
  const char* rules;
  const char* aplica;  // nullptr: version 2014 (no year of application of its own)
  const char* year;
  const char* clase;
};

TEST(LawChoice, VersionAndYearByDate) {
  const ChoiceCase cases[] = {
      // Version 2014 until the end of 2016, its December runs included.
      {"2016-05-31", nullptr, "2014", nullptr, "", ""},
      {"2016-11-30", nullptr, "2014", nullptr, "", ""},
      {"2016-12-31", nullptr, "2014", nullptr, "", ""},
      {"2010-06-30", nullptr, "2014", nullptr, "", ""},  // before the first version: 2014
      {nullptr, nullptr, "2014", nullptr, "", ""},       // no period: the add-on says so
      // 2016/2017
      {"2017-01-01", nullptr, "2017", "2017-03-01", "2017", "2014"},
      {"2017-05-31", nullptr, "2017", "2017-07-01", "2017", "2014"},
      {"2017-11-30", nullptr, "2017", "2018-01-01", "2018", "2014"},
      // 2018/2019: the rules of 2017, the table of 2019
      {"2018-05-31", nullptr, "2017", "2018-07-01", "2018", "2014"},
      {"2018-11-30", nullptr, "2017", "2019-01-01", "2019", "2019"},
      {"2019-05-31", nullptr, "2019", "2019-07-01", "2019", "2019"},
      // 2019/2020
      {"2019-11-30", nullptr, "2019", "2020-01-01", "2020", "2020"},
      {"2020-05-31", nullptr, "2020", "2020-07-01", "2020", "2020"},
      // 2022/2023
      {"2022-05-31", nullptr, "2020", "2022-07-01", "2022", "2020"},
      {"2022-11-30", nullptr, "2020", "2023-01-01", "2023", "2020"},
      {"2023-05-31", nullptr, "2023", "2023-07-01", "2023", "2020"},
      {"2026-05-31", nullptr, "2023", "2026-07-01", "2026", "2020"},
      {"2026-11-30", nullptr, "2023", "2027-01-01", "2027", "2020"},
      // Forced: the rules of the version, the table of the year by date.
      {"2026-05-31", "2020", "2020", "2026-07-01", "2026", "2020"},
      {"2018-11-30", "2017", "2017", "2019-01-01", "2019", "2019"},
      {"2026-05-31", "2014", "2014", nullptr, "", ""},
      {"2014-11-30", "2023", "2023", "2015-01-01", "2015", "2014"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.hasta ? c.hasta : "(no --hasta)") + (c.ley ? std::string(" --ley ") + c.ley : ""));
    const app::LawChoice got =
        app::chooseLaw(fixture::lawBook(), c.hasta ? std::optional<int32_t>(day(c.hasta)) : std::nullopt,
                       c.ley ? std::optional<std::string_view>(c.ley) : std::nullopt, "");
    EXPECT_EQ(c.rules, got.rules.code);
    EXPECT_EQ(c.aplica != nullptr, got.later);
    EXPECT_EQ(c.aplica ? host::isoDate(got.applicationDay) : "", c.aplica ? c.aplica : "");
    EXPECT_EQ(c.year, got.year);
    EXPECT_EQ(c.clase, got.claseTim);
  }
}

TEST(LawChoice, Refusals) {
  struct Case {
    const char* hasta;
    const char* ley;
    const char* ano;
    const char* message;
  };
  const Case cases[] = {
      {"2026-05-31", "2021", "",
       "retefuente run: --ley 2021 no es una versión de la ley; las versiones son 2014, 2017, 2019, 2020 y 2023"},
      {nullptr, "2023", "",
       "retefuente run: --ley 2023 necesita --hasta: la fecha de corte decide el año de la UVT y de la tabla"},
      {"2026-11-30", nullptr, "2026",
       "retefuente run: --ano 2026 no es el año de aplicación: el porcentaje de un cálculo con corte al 30/11/2026 se "
       "aplica desde el 01/01/2027 y usa la UVT y la tabla de 2027 (ley 2023). Quite --ano, o use --ley 2014 para el "
       "cálculo de la versión 2014 con la UVT del año que indique"},
  };
  for (const Case& c : cases) {
    try {
      (void)app::chooseLaw(fixture::lawBook(), c.hasta ? std::optional<int32_t>(day(c.hasta)) : std::nullopt,
                           c.ley ? std::optional<std::string_view>(c.ley) : std::nullopt, c.ano);
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const app::Refused& e) {
      EXPECT_EQ(c.message, std::string(e.what()));
    }
  }
  // --ano that is the year of application, and any --ano under version 2014.
  EXPECT_EQ("2026", app::chooseLaw(fixture::lawBook(), day("2026-05-31"), std::nullopt, "2026").year);
  EXPECT_FALSE(app::chooseLaw(fixture::lawBook(), day("2014-11-30"), std::nullopt, "2013").later);
}

TEST(LawChoice, RecordHandedToTheAddOn) {
  const host::LeyRecord later = app::leyRecord(app::chooseLaw(fixture::lawBook(), day("2026-11-30"), std::nullopt, ""));
  EXPECT_EQ("2023", later.LEY.str());
  EXPECT_EQ("Ley 2277 de 2022", later.NORMA.str());
  EXPECT_EQ("2023-01-01", host::isoDate(later.DESDE));
  EXPECT_EQ("2020", later.CLASE_TIM.str());
  EXPECT_EQ("2027-01-01", host::isoDate(later.APLICA_DESDE));
  EXPECT_EQ("S", later.SALUD_ANO_ANTERIOR.str());
  EXPECT_TRUE(later.RENTA_EXENTA_25.present);
  EXPECT_EQ(25, later.RENTA_EXENTA_25.PORCENTAJE);
  EXPECT_EQ(790, later.RENTA_EXENTA_25.UVT);
  EXPECT_EQ("A", later.RENTA_EXENTA_25.PERIODO.str());
  EXPECT_EQ(1340, later.TOPE_GLOBAL.UVT);
  EXPECT_EQ("M", later.MEDICINA_PREPAGADA.PERIODO.str());

  // Version 2014: its caps are the policy's; the record names the version only.
  const host::LeyRecord v2014 = app::leyRecord(app::chooseLaw(fixture::lawBook(), day("2014-11-30"), std::nullopt, ""));
  EXPECT_EQ("2014", v2014.LEY.str());
  EXPECT_EQ("Ley 1607 de 2012", v2014.NORMA.str());
  EXPECT_TRUE(v2014.CLASE_TIM.blank());
  EXPECT_FALSE(v2014.RENTA_EXENTA_25.present);
  EXPECT_FALSE(v2014.TOPE_GLOBAL.present);
}

}  // namespace
