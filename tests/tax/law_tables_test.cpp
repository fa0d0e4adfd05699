// The tax-table stage of each version of the law, on the tables of
// data/tax_tables.csv: the base in UVT -> the percentage, with both sides of
// every row boundary (a base B falls in the row with DESDE < B <= HASTA).
// Version 2014 takes the policy record's class; the later versions the class
// of their year of application (LEY:CLASE_TIM).
//
// The tables (E.T. art. 383): (u - from) x rate + UVT to add, / u.
//   2014-2018: 95 0 %, 150 19 %, 360 28 % + 10, over 33 % + 69
//   2019:      87 0 %, 145 19 %, 335 28 % + 11, 640 33 % + 64, 945 35 % + 165,
//              2300 37 % + 272, over 39 % + 773
//   2020-:     95 0 %, 150 19 %, 360 28 % + 10, 640 33 % + 69, 945 35 % + 162,
//              2300 37 % + 268, over 39 % + 770
// The percentage is stored rounded half away from zero: at 120 and 1,000
// UVT the 2019 table gives exactly 5.225 % and 29.235 %, stored 5.23 and
// 29.24 (the published worked cases show 5.22 and 29.23, rounding down).
#include <gtest/gtest.h>

#include <string>

#include "tax/tax_table.h"
#include "tests/support/law.h"

namespace {

struct Row {
  double base;  // in UVT
  const char* rate;
};

struct VersionTable {
  const char* version;
  const char* hasta;  // a June run whose year of application has the version's table
  std::vector<Row> rows;
};

const std::vector<Row> kTable2014 = {
    {95, "0.00"},   {95.01, "0.00"},   {120, "3.96"},  {150, "6.97"},   {150.01, "6.67"},
    {360, "19.11"}, {360.01, "19.17"}, {640, "25.22"}, {1000, "28.02"}, {2500, "31.01"},
};
const std::vector<Row> kTable2019 = {
    {87, "0.00"},     {87.01, "0.00"}, {95, "1.60"},       {120, "5.23"},   {145, "7.60"},
    {145.01, "7.59"}, {150, "8.27"},   {150.01, "8.27"},   {335, "19.16"},  {335.01, "19.10"},
    {360, "20.07"},   {640, "25.73"},  {640.01, "25.78"},  {945, "28.76"},  {945.01, "28.78"},
    {1000, "29.24"},  {2300, "33.62"}, {2300.01, "33.61"}, {2500, "34.04"},
};
const std::vector<Row> kTable2020 = {
    {95, "0.00"},      {95.01, "0.00"},   {120, "3.96"},   {150, "6.97"},      {150.01, "6.67"},
    {360, "19.11"},    {360.01, "19.17"}, {640, "25.22"},  {640.01, "25.31"},  {945, "28.44"},
    {945.01, "28.36"}, {1000, "28.84"},   {2300, "33.45"}, {2300.01, "33.48"}, {2500, "33.92"},
};

TEST(LawTables, PercentageOfEachVersionOnBothSidesOfEveryRow) {
  const VersionTable versions[] = {
      {"2014", "2014-05-31", kTable2014}, {"2017", "2018-05-31", kTable2014}, {"2019", "2019-05-31", kTable2019},
      {"2020", "2022-05-31", kTable2020}, {"2023", "2026-05-31", kTable2020},
  };
  fixture::Database db;
  fixture::referenceData(db);
  db.employee({});
  for (const VersionTable& v : versions) {
    fixture::Session s(db);
    s.loadEmployee("E1");
    fixture::setLaw(s, "2013-06-01", v.hasta, v.version);
    s.run.PRF.Clase_TImp = "2014";  // the class version 2014 reads
    s.run.RetVlrUVT = 1;
    for (const Row& r : v.rows) {
      SCOPED_TRACE(std::string(v.version) + " at " + std::to_string(r.base) + " UVT");
      s.run.RPT.BASE = r.base;
      srfsm::Ubica_RFT(s.run);
      EXPECT_EQ(r.rate, std::string(host::ltrim(s.run.RPT.RFTE_ACT.text())));
    }
  }
}

}  // namespace
