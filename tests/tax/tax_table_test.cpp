// The tax table: base in UVT, row, tax, percentage, the cap of the base and
// the excess charged at the maximum percentage.
#include "tax/tax_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace {

// Class 2014: four rows in UVT (marginal rate %, UVT to subtract, UVT to add).
void taxTable2014(fixture::Database& db) {
  db.taxRow("2014", 0, 95, 0, 0, 0);
  db.taxRow("2014", 95, 150, 19, 95, 0);
  db.taxRow("2014", 150, 360, 28, 150, 10);
  db.taxRow("2014", 360, std::nullopt, 33, 360, 69);
}

struct TableCase {
  const char* name;
  const char* clase;
  double base;  // RPT:BASE on entry, an amount
  double uvt;
  double wantBaseTabla;
  const char* wantBase;  // RPT:BASE afterwards: the base in UVT
  const char* wantRate;  // RPT:RFTE_ACT
  double wantImpuesto;
};

TEST(TablaRft, BaseInUvtRowTaxAndRate) {
  const TableCase cases[] = {
      {"worked example: 300 at UVT 2 in row 19/95/0", "2014", 300, 2, 150, "        150.00", "   6.97", 10.45},
      {"111.1133 UVT rounds to 111.11", "2014", 333.34, 3, 111.11, "        111.11", "   2.75", 3.0609},
      {"a decimal half goes up (a REAL 1.00499 would not)", "2014", 2.01, 2, 1.01, "          1.01", "   0.00", 0},
      {"top row without upper bound", "2014", 800, 2, 400, "        400.00", "  20.55", 82.2},
      {"base of 0 found in a row: no division", "NEG", 0, 2, 0, "              ", "   0.00", 0},
      {"negative base found in a row: no tax", "NEG", -20, 2, -10, "        -10.00", "   0.00", 0},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    taxTable2014(db);
    db.taxRow("NEG", -1000, 100, 10, 0, 5);
    db.employee({.code = "E1", .porcRetencion = 4.5});
    fixture::Session s(db);
    s.loadEmployee("E1");
    s.run.PRF.Clase_TImp = c.clase;
    s.run.RetVlrUVT = c.uvt;
    s.run.RPT.BASE = c.base;

    Ubica_RFT(s.run);

    EXPECT_DOUBLE_EQ(c.wantBaseTabla, s.run.BaseTabla);
    EXPECT_GE(s.run.w_TImp, 1);
    EXPECT_EQ(c.wantBase, s.run.RPT.BASE.text());
    EXPECT_EQ(c.wantRate, s.run.RPT.RFTE_ACT.text());
    EXPECT_EQ("   4.50", s.run.RPT.RFTE_ANT.text());
    EXPECT_NEAR(c.wantImpuesto, s.run.Impuesto, 1e-9);
    EXPECT_EQ(0, s.run.ERR);
  }
}

TEST(TablaRft, WorkedExampleTraceLines) {
  fixture::Database db;
  taxTable2014(db);
  db.employee({.code = "E1"});
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.traceSwitch = 1;
  s.run.PRF.Clase_TImp = "2014";
  s.run.RetVlrUVT = 2;
  s.run.RPT.BASE = 300;

  Ubica_RFT(s.run);

  const std::vector<std::string> want = {
      " Base de Tabla 150 wBaseconvertir$  300 w_TImp#  2 PRF:Clase_TImp 2014       VlrUVT 2",
      " Base de Tabla 150 Tasa Marginal  0.19 Descuento UVT  95 Adicion UVT 0 Impuesto$ 10.45 Tarifa "
      "6.96666666666667 VlrUVT 2",
      "Ubica_RFT % Retencion     6.97 tasa marginal Variable 1 Tabla 19 el descuento de UVT Variable 2 Tabla 95"
      " las UVT a adicionar Variable 3 Tabla 0 Impuesto$ 10.45 RPT:Base         150.00",
  };
  EXPECT_EQ(want, s.trace());
}

// Without a row the rate is 0 and Impuesto$ keeps the tax of the last
// employee for whom a row was found; the line "Ubica_RFT % Retencion" shows
// it beside the cleared row.
TEST(TablaRft, NoRowKeepsTheLastTax) {
  fixture::Database db;
  taxTable2014(db);
  db.employee({.code = "E1"});
  db.employee({.code = "E2"});
  fixture::Session s(db);
  s.run.PRF.Clase_TImp = "2014";
  s.run.RetVlrUVT = 2;

  s.loadEmployee("E1");
  s.run.RPT.BASE = 300;
  Ubica_RFT(s.run);
  ASSERT_NEAR(10.45, s.run.Impuesto, 1e-12);

  s.loadEmployee("E2");
  s.run.traceSwitch = 1;
  s.run.RPT.BASE = -4;  // -2 UVT: below every row of the class
  Ubica_RFT(s.run);

  EXPECT_EQ(0, s.run.w_TImp);
  EXPECT_EQ("   0.00", s.run.RPT.RFTE_ACT.text());
  EXPECT_EQ("         -2.00", s.run.RPT.BASE.text());
  EXPECT_NEAR(10.45, s.run.Impuesto, 1e-12);
  const std::vector<std::string> want = {
      " Base de Tabla -2 wBaseconvertir$  -4 w_TImp#  0 PRF:Clase_TImp 2014       VlrUVT 2",
      "Ubica_RFT % Retencion     0.00 tasa marginal Variable 1 Tabla 0 el descuento de UVT Variable 2 Tabla 0"
      " las UVT a adicionar Variable 3 Tabla 0 Impuesto$ 10.45 RPT:Base          -2.00",
  };
  EXPECT_EQ(want, s.trace());
}

struct CapCase {
  const char* name;
  double cap;
  const char* RetNoVerExc;
  double base;
  double wantExceso;
  const char* wantBase;  // RPT:BASE after TOPE_BASE
};

TEST(TopeBase, CutsOnlyABaseAboveThePositiveCap) {
  const CapCase cases[] = {
      {"above the cap: cut", 1000, "N", 1500, 500, "       1000.00"},
      {"one cent above: cut", 1000, "N", 1000.01, 0.01, "       1000.00"},
      {"equal to the cap: not cut", 1000, "N", 1000, 0, "       1000.00"},
      {"below the cap", 1000, "N", 999.99, 0, "        999.99"},
      {"cap 0: no cap", 0, "N", 1500, 0, "       1500.00"},
      {"RetNoVerExc s: no cap", 1000, "s", 1500, 0, "       1500.00"},
      {"RetNoVerExc S: no cap", 1000, "S", 1500, 0, "       1500.00"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({.code = "E1"});
    fixture::Session s(db);
    s.loadEmployee("E1");
    s.run.VSY.TOPE_BASE = c.cap;
    s.run.RetNoVerExc = c.RetNoVerExc;
    s.run.VlrExceso = 77;  // an earlier employee's excess
    s.run.RPT.BASE = c.base;

    TOPE_BASE(s.run);

    EXPECT_NEAR(c.wantExceso, s.run.VlrExceso, 1e-9);
    EXPECT_EQ(c.wantBase, s.run.RPT.BASE.text());
  }
}

// The excess over the cap is charged at the maximum percentage, in UVT, on
// top of the tax of the capped base: cap 10,000,000, base 15,000,000, UVT
// 27,485, maximum 33 %. Capped base 363.83 UVT, its tax 70.2639 UVT
// (19.31 %); excess 181.917 UVT charged 60.0327 UVT; whole base 545.75 UVT;
// (60.0327 + 70.2639) / 545.75 = 23.87 %, between the capped base's rate
// and the maximum.
TEST(ExcesoRft, ExcessChargedAtTheMaximumInUvt) {
  fixture::Database db;
  taxTable2014(db);
  db.employee({.code = "E1"});
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.traceSwitch = 1;
  s.run.PRF.Clase_TImp = "2014";
  s.run.RetVlrUVT = 27485;
  s.run.VSY.TOPE_BASE = 10'000'000;
  s.run.VSY.PORC_MAXIMO = 33;
  s.run.RPT.BASE = 15'000'000;

  Ubica_RFT(s.run);

  EXPECT_EQ("  23.87", s.run.RPT.RFTE_ACT.text());
  EXPECT_EQ("        545.75", s.run.RPT.BASE.text());
  EXPECT_NEAR(130.296645133709, s.run.VlrRFT, 1e-9);
  const std::vector<std::string> want = {
      "Ubica_RFT Base Mayor que Tope    15000000.00 Tope 10000000 Excento 5000000",
      " Nueva Base    10000000.00",
      " Base de Tabla 363.83 wBaseconvertir$  10000000 w_TImp#  4 PRF:Clase_TImp 2014       VlrUVT 27485",
      " Base de Tabla 363.83 Tasa Marginal  0.33 Descuento UVT  360 Adicion UVT 69 Impuesto$ 70.2639 Tarifa "
      "19.3122887062639 VlrUVT 27485",
      "Ubica_RFT % Retencion    19.31 tasa marginal Variable 1 Tabla 33 el descuento de UVT Variable 2 Tabla 360"
      " las UVT a adicionar Variable 3 Tabla 69 Impuesto$ 70.2639 RPT:Base         363.83",
      " VlrExceso$  5000000",
      " VlrRFT POR EXCESO 60.0327451337093 exceso 5000000 Porcentaje maximo 33",
      " VlrRFT$ + LIMITE  130.296645133709 limite Tabla 70.2639",
      " BASE         545.75 + Exceso 5000000",
      " %    23.87 VlrRft 130.296645133709 / Base         545.75",
  };
  EXPECT_EQ(want, s.trace());
}

// A capped base that no row covers owes no tax of its own: the excess path
// adds 0, not the Impuesto$ an earlier employee left behind.
TEST(ExcesoRft, CappedBaseWithoutRowAddsNoEarlierTax) {
  fixture::Database db;
  db.taxRow("2014", 0, 100, 10, 0, 0);
  db.employee({.code = "E1"});
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.PRF.Clase_TImp = "2014";
  s.run.RetVlrUVT = 10;
  s.run.VSY.TOPE_BASE = 2000;  // 200 UVT: above the only row
  s.run.VSY.PORC_MAXIMO = 30;
  s.run.Impuesto = 50;
  s.run.RPT.BASE = 3000;

  Ubica_RFT(s.run);

  // Excess 100 UVT at 30 % = 30 UVT over a whole base of 300 UVT.
  EXPECT_EQ(0, s.run.w_TImp);
  EXPECT_DOUBLE_EQ(30, s.run.VlrRFT);
  EXPECT_EQ("        300.00", s.run.RPT.BASE.text());
  EXPECT_EQ("  10.00", s.run.RPT.RFTE_ACT.text());
}

TEST(ExcesoRft, NoExcessLeavesTheTableRate) {
  fixture::Database db;
  taxTable2014(db);
  db.employee({.code = "E1"});
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.PRF.Clase_TImp = "2014";
  s.run.RetVlrUVT = 2;
  s.run.VSY.TOPE_BASE = 300;  // equal to the base: no cut
  s.run.VSY.PORC_MAXIMO = 33;
  s.run.RPT.BASE = 300;

  Ubica_RFT(s.run);

  EXPECT_EQ(0, s.run.VlrExceso);
  EXPECT_EQ("   6.97", s.run.RPT.RFTE_ACT.text());
  EXPECT_EQ("        150.00", s.run.RPT.BASE.text());
}

}  // namespace
