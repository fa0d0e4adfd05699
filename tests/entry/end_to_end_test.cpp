// One whole run of SRFSM, as the application calls it, on a made-up company
// of 21 employees that between them pass through every stage: income,
// mandatory deductions and their cap, health deductions, food tickets
// under and over their caps, exempt income and its cap, work-variable
// deductibles, the health deductible with its employee variable, the
// proration of a new hire, absences, integral salary, the rules for
// procedure "1", an employee without income and one hired on the last day.
//
// Every expected figure below was worked out by hand from the policy's
// rules; the arithmetic is written beside each one.
//
// The company: a year's window (1 December 2013 to 30 November 2014),
// divisors of 12 months, UVT 27,485, every movement on the 15th of a month.
// Common figures:
//   mandatory deductions capped at 25 % of the monthly income;
//   exempt income 25 % of (income - mandatory - food tickets - health),
//     capped at RetTopeExn 6,596,400 (240 UVT);
//   food tickets: the employee qualifies with a monthly salary of at most
//     15 x 616,000 = 9,240,000, and the deduction is capped at
//     2 x 616,000 = 1,232,000;
//   health work variable capped at 30 % of the monthly income;
//   base = income - exempt - deductibles - mandatory - tickets - health
//          - health deductible; in UVT = base / 27,485 (2 decimals);
//   table: up to 95 UVT 0; 95-150: (u - 95) x 19 %; 150-360:
//     (u - 150) x 28 % + 10; over 360: (u - 360) x 33 % + 69;
//     percentage = tax / u x 100.
// A "plain" employee of monthly salary m pays 4 % of m of pension and 4 %
// of health: exempt = (m - 0.08 m) x 25 % = 0.23 m, base = 0.69 m.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/platform_host.h"
#include "tests/output/readers.h"
#include "tests/support/fixture.h"

extern "C" void SRFSM(void);

namespace {

namespace fs = std::filesystem;

const char* const kMonths[] = {"2013-12", "2014-01", "2014-02", "2014-03", "2014-04", "2014-05",
                               "2014-06", "2014-07", "2014-08", "2014-09", "2014-10", "2014-11"};

// `amount` on the 15th of every month of the window from `first` (0 =
// December 2013) to November 2014.
void monthly(fixture::Database& db, const std::string& code, const std::string& concepto, double amount,
             int first = 0) {
  for (int i = first; i < 12; ++i) db.movement(code, concepto, std::string(kMonths[i]) + "-15", amount);
}

fixture::Employee person(const std::string& code, const std::string& hired = "2010-01-01",
                         const std::string& procedimto = "2") {
  fixture::Employee e;
  e.code = code;
  e.apellidos = code;
  e.nombres = "N";
  e.hired = hired;
  e.procedimto = procedimto;
  e.porcRetencion = 5;  // shown as the previous percentage; kept by every row not updated
  return e;
}

// Salary m, pension p and health s every month of the window.
void plain(fixture::Database& db, const fixture::Employee& e, double m, double p, double s) {
  db.employee(e);
  monthly(db, e.code, "SUELDO", m);
  monthly(db, e.code, "PENSION", p);
  monthly(db, e.code, "SALUD", s);
}

void company(fixture::Database& db) {
  db.policy("2014", 25, 25, 30, 1, 2);
  db.systemValues(616000, 616000, 616000, "I", 30, 0, 33);
  db.uvt("2014", 27485);
  db.taxRow("2014", 0, 95, 0, 0, 0);
  db.taxRow("2014", 95, 150, 19, 95, 0);
  db.taxRow("2014", 150, 360, 28, 150, 10);
  db.taxRow("2014", 360, std::nullopt, 33, 360, 69);

  db.grouping("ING", "SUELDO");    // income
  db.grouping("OBL", "PENSION");   // mandatory deductions
  db.grouping("SAL", "SALUD");     // health deductions
  db.grouping("DSL", "MEDPRE");    // health deductible (prepaid medicine)
  db.grouping("TIK", "TIQUETE");   // food tickets
  db.grouping("BTK", "SUELDO");    // base of the food tickets
  db.grouping("AUS", "AUSENCIA");  // absences, in days

  db.param("RetSemBas", "ING");
  db.param("RetSemPen", "OBL");
  db.param("RetSemDenB", "12");
  db.param("RetSemDenP", "12");
  db.param("RetSemDenS", "12");
  db.param("PrfAgr_Ded_Sl", "SAL");
  db.param("PrfAgrup_Cpt_Sl", "DSL");
  db.param("Prf:VaribSldObl", "DEDSALUD");
  db.param("RetAgTik", "TIK");
  db.param("RetAgBaseTik", "BTK");
  db.param("RetSalTopeBas", "Legal");
  db.param("RetSalTopeTik", "Legal");
  db.param("RetTopeDedObl", "S");
  db.param("RetSemNPorc", "B");
  db.param("RetTopeExn", "6596400");
  db.param("RetSemPm1Ps1", "I");
  db.param("RetSemPm1Ps3", "A");
  db.param("RteAgrup_Cpt_Au", "AUS");
  db.param("RetSemPm1Ps4", "A");
  db.param("RettopProc1", "720");
  db.param("RetDebugEmp", "");
  db.param("RetDebug", "No");

  // Plain employees, one or more in each row of the table.
  // E01 m 1,000,000: base 690,000 = 25.10 UVT -> row 0: 0.00
  plain(db, person("E01"), 1000000, 40000, 40000);
  // E02 m 4,000,000: exempt 920,000; base 2,760,000 = 100.42 UVT ->
  //   (100.42 - 95) x 0.19 = 1.0298; / 100.42 = 1.0255 % -> 1.03
  plain(db, person("E02"), 4000000, 160000, 160000);
  // E03 m 6,000,000: base 4,140,000 = 150.63 UVT ->
  //   (0.63 x 0.28 + 10) = 10.1764; / 150.63 = 6.7559 % -> 6.76
  plain(db, person("E03"), 6000000, 240000, 240000);
  // E04 m 20,000,000: base 13,800,000 = 502.09 UVT ->
  //   142.09 x 0.33 + 69 = 115.8897; / 502.09 = 23.0815 % -> 23.08
  plain(db, person("E04"), 20000000, 800000, 800000);
  // E05 m 40,000,000: exempt (40,000,000 - 3,200,000) x 25 % = 9,200,000,
  //   capped at 6,596,400; base 40,000,000 - 6,596,400 - 3,200,000
  //   = 30,203,600 = 1,098.91 UVT -> 738.91 x 0.33 + 69 = 312.8403;
  //   / 1,098.91 = 28.4682 % -> 28.47
  plain(db, person("E05"), 40000000, 1600000, 1600000);
  // E06 m 8,000,000, pension 2,500,000 capped at 25 % = 2,000,000, health
  //   320,000: exempt (8,000,000 - 2,000,000 - 320,000) x 25 % = 1,420,000;
  //   base 8,000,000 - 1,420,000 - 2,000,000 - 320,000 = 4,260,000
  //   = 154.99 UVT -> 4.99 x 0.28 + 10 = 11.3972; / 154.99 = 7.3535 % -> 7.35
  plain(db, person("E06"), 8000000, 2500000, 320000);
  // E07 m 5,000,000 with tickets 500,000 (under both caps): exempt
  //   (5,000,000 - 200,000 - 500,000 - 200,000) x 25 % = 1,025,000; base
  //   5,000,000 - 1,025,000 - 200,000 - 500,000 - 200,000 = 3,075,000
  //   = 111.88 UVT -> 16.88 x 0.19 = 3.2072; / 111.88 = 2.8666 % -> 2.87
  plain(db, person("E07"), 5000000, 200000, 200000);
  monthly(db, "E07", "TIQUETE", 500000);
  // E08 m 6,000,000 with tickets 1,500,000 capped at 1,232,000: exempt
  //   (6,000,000 - 240,000 - 1,232,000 - 240,000) x 25 % = 1,072,000; base
  //   6,000,000 - 1,072,000 - 240,000 - 1,232,000 - 240,000 = 3,216,000
  //   = 117.01 UVT -> 22.01 x 0.19 = 4.1819; / 117.01 = 3.5740 % -> 3.57
  plain(db, person("E08"), 6000000, 240000, 240000);
  monthly(db, "E08", "TIQUETE", 1500000);
  // E09 m 10,000,000 over 9,240,000: the tickets do not count; base
  //   0.69 x 10,000,000 = 6,900,000 = 251.05 UVT -> 101.05 x 0.28 + 10
  //   = 38.294; / 251.05 = 15.2535 % -> 15.25
  plain(db, person("E09"), 10000000, 400000, 400000);
  monthly(db, "E09", "TIQUETE", 500000);
  // E10 m 6,000,000 with prepaid medicine 300,000 a month: health
  //   deductible 3,600,000 / 12 = 300,000 (employee variable); base
  //   4,140,000 - 300,000 = 3,840,000 = 139.71 UVT -> 44.71 x 0.19
  //   = 8.4949; / 139.71 = 6.0804 % -> 6.08
  plain(db, person("E10"), 6000000, 240000, 240000);
  monthly(db, "E10", "MEDPRE", 300000);
  // E11 m 6,000,000, work variables health 500,000 (under 30 % =
  //   1,800,000) and housing 1,000,000: deductibles 1,500,000; base
  //   4,140,000 - 1,500,000 = 2,640,000 = 96.05 UVT -> 1.05 x 0.19 = 0.1995;
  //   / 96.05 = 0.2077 % -> 0.21
  plain(db, person("E11"), 6000000, 240000, 240000);
  db.workVariable("E11", 1, 500000);
  db.workVariable("E11", 2, 1000000);
  // E12 m 10,000,000, health variable 4,000,000 over 30 % = 3,000,000,
  //   housing 500,000: deductibles 3,500,000; base 6,900,000 - 3,500,000
  //   = 3,400,000 = 123.70 UVT -> 28.70 x 0.19 = 5.453; / 123.70
  //   = 4.4082 % -> 4.41
  plain(db, person("E12"), 10000000, 400000, 400000);
  db.workVariable("E12", 1, 4000000);
  db.workVariable("E12", 2, 500000);
  // E13 hired 1 June 2014: 180 days (30-day months) -> divisors 6; six
  //   salaries of 4,000,000 / 6 = 4,000,000; pension and health 160,000;
  //   prepaid medicine 6 x 50,000 over divisor 3 prorated to 6 = 50,000;
  //   base 2,760,000 - 50,000 = 2,710,000 = 98.60 UVT -> 3.60 x 0.19
  //   = 0.684; / 98.60 = 0.6937 % -> 0.69
  db.employee(person("E13", "2014-06-01"));
  monthly(db, "E13", "SUELDO", 4000000, 6);
  monthly(db, "E13", "PENSION", 160000, 6);
  monthly(db, "E13", "SALUD", 160000, 6);
  monthly(db, "E13", "MEDPRE", 50000, 6);
  // E14 absent 30 days (10 in each of February, March and April): divisors
  //   (12 x 30 - 30) / 30 = 11; salary 12 x 5,500,000 / 11 = 6,000,000,
  //   pension and health 12 x 220,000 / 11 = 240,000 -> as E03: 6.76; the
  //   report shows divisor 1 before the absences, 12.00
  plain(db, person("E14"), 5500000, 220000, 220000);
  for (const char* d : {"2014-02-15", "2014-03-15", "2014-04-15"}) db.movement("E14", "AUSENCIA", d, 0, 10);
  // E15 integral salary 20,000,000: 70 % = 14,000,000; pension and health
  //   560,000; exempt (14,000,000 - 1,120,000) x 25 % = 3,220,000; base
  //   14,000,000 - 3,220,000 - 1,120,000 = 9,660,000 = 351.46 UVT ->
  //   201.46 x 0.28 + 10 = 66.4088; / 351.46 = 18.8951 % -> 18.90
  fixture::Employee integral = person("E15");
  integral.tipoSalario = "I";
  plain(db, integral, 20000000, 560000, 560000);
  // E16 procedure 1 hired 1 June 2013: (2014 - 2013) x 360 + (11 - 6) x 30
  //   + 30 = 540 days < 720 -> not updated; printed with 0.00 and procedure
  //   1. As E03 less a health deductible of 100,000: base 4,040,000
  //   = 146.99 UVT (6.72 %, replaced by 0). Not updated: no variable.
  plain(db, person("E16", "2013-06-01", "1"), 6000000, 240000, 240000);
  monthly(db, "E16", "MEDPRE", 100000);
  // E17 procedure 1 hired 1 January 2012: 2 x 360 + 10 x 30 + 30 = 1,050
  //   days >= 720 -> as E02, 1.03, updated to procedure 2
  plain(db, person("E17", "2012-01-01", "1"), 4000000, 160000, 160000);
  // E18 no income (pension only): error 1, not on the report, not updated
  db.employee(person("E18"));
  monthly(db, "E18", "PENSION", 100000);
  // E19 hired on the last day of the period: left out
  plain(db, person("E19", "2014-11-30"), 3000000, 120000, 120000);
  // E20 m 5,000,000: base 3,450,000 = 125.52 UVT -> 30.52 x 0.19 = 5.7988;
  //   / 125.52 = 4.6198 % -> 4.62
  plain(db, person("E20"), 5000000, 200000, 200000);
  // E21 m 12,000,000: base 8,280,000 = 301.26 UVT -> 151.26 x 0.28 + 10
  //   = 52.3528; / 301.26 = 17.3779 % -> 17.38
  plain(db, person("E21"), 12000000, 480000, 480000);
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "end_to_end_XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string path;
};

TEST(EndToEnd, FixtureCompanyThroughEveryStage) {
  TempDir out;
  ASSERT_FALSE(out.path.empty());
  fixture::Database db;
  company(db);

  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
  host::GLO.F_I = *host::parseIsoDate("2013-12-01");
  host::GLO.F_F = *host::parseIsoDate("2014-11-30");
  host::GLO.ANO = "2014";
  host::SYF.ANO = "2014";
  host::SYF.CNFOPCION = "retefuente 1.0";
  {
    platform::Answers answers;
    answers.destino = "Archivo";
    answers.salida = out.path + "/rep";
    answers.imprimir = false;
    answers.sigueMostrando = true;
    platform::PlatformHost host(db.path(), answers);
    host.data().beginRun();
    host::bindHost(&host);
    SRFSM();
    host::bindHost(nullptr);
    host.data().finishRun();
    EXPECT_FALSE(host.databaseFailed());
    EXPECT_TRUE(host.problems().empty());
  }

  // Procedure code and percentage of every row.
  const std::map<std::string, std::string> wantRows = {
      {"E01", "2 0.0"},   {"E02", "2 1.03"}, {"E03", "2 6.76"}, {"E04", "2 23.08"}, {"E05", "2 28.47"},
      {"E06", "2 7.35"},  {"E07", "2 2.87"}, {"E08", "2 3.57"}, {"E09", "2 15.25"}, {"E10", "2 6.08"},
      {"E11", "2 0.21"},  {"E12", "2 4.41"}, {"E13", "2 0.69"}, {"E14", "2 6.76"},  {"E15", "2 18.9"},
      {"E16", "1 5.0"},   {"E17", "2 1.03"}, {"E18", "2 5.0"},  {"E19", "2 5.0"},   {"E20", "2 4.62"},
      {"E21", "2 17.38"},
  };
  std::map<std::string, std::string> rows;
  for (const std::string& r : db.column("SELECT EMPLEADO || ' ' || Procedimto || ' ' || PORC_RETENCION FROM EMP"))
    rows[r.substr(0, r.find(' '))] = r.substr(r.find(' ') + 1);
  EXPECT_EQ(wantRows, rows);

  // The health deductible of the employees who have one and are updated
  // (E16 is not updated, so its variable is not written).
  EXPECT_EQ((std::vector<std::string>{"E10|DEDSALUD|300000", "E13|DEDSALUD|50000"}),
            db.column("SELECT EMPLEADO || '|' || VARIABLE || '|' || VALOR FROM EMV ORDER BY EMPLEADO"));

  // The export file: the header and one line per posted employee (19: all
  // but E18 and E19).
  const std::string syt = fileBytes(out.path + "/rep.syt");
  std::vector<std::string> lines;
  for (size_t at = 0; at < syt.size();) {
    const size_t end = syt.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(syt.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "EMPLEADO,NOMBRE,PROCEDIMIENTO ANTERIOR,PROCEDIMIENTO ACTUAL,PORCENTAJE ANTERIOR,PORCENTAJE ACTUAL,"
            "SALARIO PROMEDIO,SALARIO EXCENTO,DED. VIV/SALUD,DED. PENSIONES Y AFC,DED. SALUD,BASE UVT,"
            "FECHA ANTIGUEDAD,MESES D.");
  EXPECT_EQ(lines.size(), 20u);
  std::map<std::string, std::string> byCode;
  for (size_t i = 1; i < lines.size(); ++i) byCode[lines[i].substr(0, lines[i].find(','))] = lines[i];
  EXPECT_EQ(byCode.count("E18"), 0u);
  EXPECT_EQ(byCode.count("E19"), 0u);

  // code, name, procedures before and after, percentages before and after,
  // income, exempt, deductibles, mandatory, health deductible, base in UVT,
  // hire date, divisor 1.
  const std::map<std::string, std::string> wantLines = {
      {"E02",
       "E02,E02 N,2,2,0005.00,0001.03,000000004000000,000000000920000,000000000000000,000000000160000,"
       "000000000000000,000000000100.42,01.01.2010,0012.00"},
      // pension capped: 2,000,000
      {"E06",
       "E06,E06 N,2,2,0005.00,0007.35,000000008000000,000000001420000,000000000000000,000000002000000,"
       "000000000000000,000000000154.99,01.01.2010,0012.00"},
      {"E08",
       "E08,E08 N,2,2,0005.00,0003.57,000000006000000,000000001072000,000000000000000,000000000240000,"
       "000000000000000,000000000117.01,01.01.2010,0012.00"},
      // exempt capped: 6,596,400
      {"E05",
       "E05,E05 N,2,2,0005.00,0028.47,000000040000000,000000006596400,000000000000000,000000001600000,"
       "000000000000000,000000001098.91,01.01.2010,0012.00"},
      // health deductible 300,000
      {"E10",
       "E10,E10 N,2,2,0005.00,0006.08,000000006000000,000000001380000,000000000000000,000000000240000,"
       "000000000300000,000000000139.71,01.01.2010,0012.00"},
      // deductibles 3,000,000 + 500,000
      {"E12",
       "E12,E12 N,2,2,0005.00,0004.41,000000010000000,000000002300000,000000003500000,000000000400000,"
       "000000000000000,000000000123.70,01.01.2010,0012.00"},
      // new hire: divisor 6
      {"E13",
       "E13,E13 N,2,2,0005.00,0000.69,000000004000000,000000000920000,000000000000000,000000000160000,"
       "000000000050000,000000000098.60,01.06.2014,0006.00"},
      // absences: divisor shown before them
      {"E14",
       "E14,E14 N,2,2,0005.00,0006.76,000000006000000,000000001380000,000000000000000,000000000240000,"
       "000000000000000,000000000150.63,01.01.2010,0012.00"},
      // integral: 70 % of 20,000,000
      {"E15",
       "E15,E15 N,2,2,0005.00,0018.90,000000014000000,000000003220000,000000000000000,000000000560000,"
       "000000000000000,000000000351.46,01.01.2010,0012.00"},
      // procedure 1 under 720 days: 0.00, stays 1
      {"E16",
       "E16,E16 N,1,1,0005.00,0000.00,000000006000000,000000001380000,000000000000000,000000000240000,"
       "000000000100000,000000000146.99,01.06.2013,0012.00"},
      // procedure 1 over 720 days: becomes 2
      {"E17",
       "E17,E17 N,1,2,0005.00,0001.03,000000004000000,000000000920000,000000000000000,000000000160000,"
       "000000000000000,000000000100.42,01.01.2012,0012.00"},
  };
  for (const auto& [code, want] : wantLines) EXPECT_EQ(byCode[code], want) << code;

  // The report's detail lines, word by word as the preview shows them: one
  // per posted employee. Columns: code, name, procedures before and after,
  // percentages before and after, income of the window and monthly,
  // mandatory deductions of the window and monthly, exempt, deductibles,
  // health deductible of the window and monthly, base in UVT, hire date,
  // divisor 1, divisor 3. Divisor 3 is set only for an employee with a
  // health deductible and is never cleared, so the employees after one
  // show its divisor (E14 after E13).
  std::map<std::pair<int, long>, std::vector<readers::Word>> byLine;
  for (const readers::Word& w : readers::pdfWords(out.path + "/rep.pdf"))
    byLine[{w.page, std::lround(w.yMin)}].push_back(w);
  std::map<std::string, std::string> detail;
  for (auto& [at, words] : byLine) {
    std::sort(words.begin(), words.end(),
              [](const readers::Word& a, const readers::Word& b) { return a.xMin < b.xMin; });
    if (words.size() < 2 || words[0].text.size() != 3 || words[0].text[0] != 'E' || words[1].text != words[0].text)
      continue;
    std::string text;
    for (const readers::Word& w : words) text += (text.empty() ? "" : " ") + w.text;
    detail[words[0].text] = text;
  }
  EXPECT_EQ(detail.size(), 19u);
  EXPECT_EQ(detail.count("E18"), 0u);
  EXPECT_EQ(detail.count("E19"), 0u);
  const std::map<std::string, std::string> wantDetail = {
      // 12 x 8,000,000; 12 x 2,500,000 capped monthly at 2,000,000
      {"E06",
       "E06 E06 N 2 2 5.00 7.35 96,000,000 8,000,000 30,000,000 2,000,000 1,420,000 0 0 0 154.99 "
       "01.01.2010 12.00 0.00"},
      // prepaid medicine 12 x 300,000 over divisor 3 of 12
      {"E10",
       "E10 E10 N 2 2 5.00 6.08 72,000,000 6,000,000 2,880,000 240,000 1,380,000 0 3,600,000 300,000 "
       "139.71 01.01.2010 12.00 12.00"},
      {"E12",
       "E12 E12 N 2 2 5.00 4.41 120,000,000 10,000,000 4,800,000 400,000 2,300,000 3,500,000 0 0 "
       "123.70 01.01.2010 12.00 12.00"},
      // six months: 6 x 4,000,000, divisors 6
      {"E13",
       "E13 E13 N 2 2 5.00 0.69 24,000,000 4,000,000 960,000 160,000 920,000 0 300,000 50,000 98.60 "
       "01.06.2014 6.00 6.00"},
      // 12 x 5,500,000 over 11 months; divisor 1 shown before the absences
      {"E14",
       "E14 E14 N 2 2 5.00 6.76 66,000,000 6,000,000 2,640,000 240,000 1,380,000 0 0 0 150.63 "
       "01.01.2010 12.00 6.00"},
      // the window's income before the integral reduction: 12 x 20,000,000
      {"E15",
       "E15 E15 N 2 2 5.00 18.90 240,000,000 14,000,000 6,720,000 560,000 3,220,000 0 0 0 351.46 "
       "01.01.2010 12.00 6.00"},
      {"E16",
       "E16 E16 N 1 1 5.00 0.00 72,000,000 6,000,000 2,880,000 240,000 1,380,000 0 1,200,000 100,000 "
       "146.99 01.06.2013 12.00 12.00"},
  };
  for (const auto& [code, want] : wantDetail) EXPECT_EQ(detail[code], want) << code;

  // Tracing is off (RetDebug "No", RetDebugEmp blank): the trace holds only
  // the two lines written whatever the switch, for E18 without income. The
  // pipeline stopped before the tax table, so the percentage shown is still
  // the one of the employee before it (E17, 1.03). The code stands at its
  // full 20 characters.
  EXPECT_EQ((std::vector<std::string>{
                "Empleado sin acumulado E18" + std::string(17, ' ') + " E18",
                " ERR# Despues de politica 1 PrfSinActEMP N % Ret Actual    1.03 Procedimiento anterior 2",
            }),
            db.trace());
}

}  // namespace
