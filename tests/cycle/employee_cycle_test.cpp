// The calculation run as a whole: setup, selection, the trace switch, the
// skips of the cycle, the UVT value of the year and the end lines.
#include "cycle/employee_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cycle/cycle_harness.h"

namespace {

using cycletest::company;
using cycletest::day;
using cycletest::employeeWithSalary;
using cycletest::linesStartingWith;
using cycletest::named;
using fixture::Session;

// Compared as a whole line, blanks and dashes included, both in the setup test and by
// progressTags.
const std::string kStartLine =
    " ------------------INICIA CALCULO SEMESTRAL DE LA RETENCION ANTERIOR EN LA FUENTE VERSION 2014 "
    "-----------------------------------";
// The part of the employee query that is the same in each run. A filter that is not blank is
// appended as " AND (" + filter + ")", and the tests build their expected queries from this
// constant in the same way.
const std::string kBaseQuery = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
// As stored: the trace log keeps no trailing blanks.
const std::string kNotCalculated = "Calculos no realizados - Revise";

// Each TEST_F gets a new object and so an empty database of its own. Cases looped inside one test
// share that database, which is why several of them delete or restore rows between runs.
class CalculationRun : public ::testing::Test {
 protected:
  // The globals outlive a test, so they are reset here and not just initialised once. The company
  // is the quiet one: RetDebugEmp is blank and tracing stays off unless a test sets RetDebug.
  void SetUp() override {
    cycletest::resetGlobals();
    company(db);
  }
  fixture::Database db;
};

TEST(DaysWorked, CountedInMonthsOf30DaysFromTheHireDate) {
  struct Case {
    const char* hired;
    int32_t want;
  };
  // Both end days count: months x 30, plus the difference of the days, plus 1. From 02.07.2013 to
  // 30.06.2014 that is 11 x 30 + 28 + 1 = 359. Day 31 is used as 31: 5 x 30 - 1 + 1 = 150.
  const Case cases[] = {
      {"2014-01-01", 180}, {"2014-01-31", 150}, {"2013-07-01", 360}, {"2014-06-29", 2}, {"2013-07-02", 359}};
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    fixture::Database db;
    company(db);
    employeeWithSalary(db, named("E1", c.hired));
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(h.run.LOC.DIASLAB, c.want) << c.hired;
    // Two days of service are enough to be counted here, because no minimum service is set.
    EXPECT_EQ(h.run.employeeCount, 1) << c.hired;
  }
}

TEST_F(CalculationRun, SetupAndEmployeeTraceLines) {
  db.param("RetDebug", "1");
  employeeWithSalary(db, named("E1"));
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  // The " RetDebugEmp " line comes twice: once in the setup and once for the first employee. The
  // 1620 days follow the same 30-day count from the hire date: 53 x 30 + 29 + 1.
  const std::vector<std::string> want = {
      kStartLine,
      " Version retefuente 1.0",
      " LOC:F_INI 01.01.2014 LOC:F_FIN 30.06.2014",
      " FILTRADO " + kBaseQuery,
      " RetDebugEmp  LOC:F_FIN 30.06.2014",
      " RetDebugEmp  LOC:F_FIN 30.06.2014",
      "****************Para la Politica SRFSM  Inicia Debug para E1 N EMP:F_ANTIGUEDAD 01.01.2010 LOC:F_FIN 30.06.2014",
      " Empleado E1 RetSemPm1Ps4 N EMP:Procedimto 2 RetSinActEMP N PrfSinActEMPOrg N    RettopProc1 360",
      "**************Para la Politica SRFSM  Inicia Debug para E1 N RteBaseMes No RetVlrUVT 27485 RteTopDias 0"
      " Prf:TipCld N",
      " EMP:F_ANTIGUEDAD 01.01.2010 LOC:F_INI 01.01.2014 LOC:F_FIN 30.06.2014",
      " Dias Laborados 1620 EMP:F_ANTIGUEDAD 01.01.2010 LOC:F_FIN 30.06.2014 EMP:Procedimto 2 RettopProc1 360",
      " PrfSinActEMP N",
  };
  const std::vector<std::string> trace = h.trace();
  // Must stop the test when it fails: the lines below slice the trace at want.size() and read the
  // element right after it, which needs at least one line more.
  ASSERT_GT(trace.size(), want.size());
  EXPECT_EQ(trace[0].size(), 130u);
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<long>(want.size())), want);
  // The next line belongs to the first stage of the pipeline, which shows that no other setup line
  // slipped in between.
  EXPECT_EQ(trace[want.size()].rfind(" Inicia calculaDenominadores", 0), 0u) << trace[want.size()];
}

// Which of the lines that mark the run's progress are written, each named by
// its opening text: the start line ("INICIA"), " Version ", " LOC:F_INI ",
// " FILTRADO ", " RetDebugEmp " and the start of an employee's trace
// ("Inicia Debug", with the employee it names).
std::vector<std::string> progressTags(const std::vector<std::string>& trace) {
  // The row of asterisks is part of the test. A second line per employee has the same words behind
  // a shorter row, and it must not be counted as another start.
  const std::string start = "****************Para la Politica SRFSM  Inicia Debug para ";
  std::vector<std::string> tags;
  // Lines of no listed kind are passed over, so the result keeps the order of the marks without
  // depending on the lines of the stages. Two characters are taken as the employee code, which
  // fits E1 to E3.
  for (const std::string& l : trace) {
    if (l == kStartLine)
      tags.push_back("INICIA");
    else if (l.rfind(" Version ", 0) == 0)
      tags.push_back("Version");
    else if (l.rfind(" LOC:F_INI ", 0) == 0)
      tags.push_back("LOC:F_INI");
    else if (l.rfind(" FILTRADO ", 0) == 0)
      tags.push_back("FILTRADO");
    else if (l.rfind(" RetDebugEmp ", 0) == 0)
      tags.push_back("RetDebugEmp");
    else if (l.rfind(start, 0) == 0)
      tags.push_back("Inicia Debug " + l.substr(start.size(), 2));
  }
  return tags;
}

TEST(TraceSwitch, FollowsRetDebugAndRetDebugEmp) {
  struct Case {
    const char* name;
    const char* RetDebug;     // nullptr = not set
    const char* RetDebugEmp;  // nullptr = not set (reads "No")
    std::vector<std::string> want;
    // One question is asked after each employee that was traced, so this equals the number of
    // "Inicia Debug" entries in want.
    size_t wantQuestions;
  };
  // RetDebug acts from the first line, RetDebugEmp after the " Version " line, so "INICIA" and
  // "Version" need RetDebug. The line " RetDebugEmp " of an employee is written before the switch
  // is set for that employee: E1 still shows it from the setup, E2 does not, and E3 shows it
  // because E2 left tracing on. 256 is 0 in its low 8 bits.
  const Case cases[] = {
      {"neither set: RetDebugEmp reads No, so the setup is traced",
       nullptr,
       nullptr,
       {"LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp"},
       0},
      {"RetDebug 1, RetDebugEmp blank: everything",
       "1",
       "",
       {"INICIA", "Version", "LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp", "Inicia Debug E1", "RetDebugEmp",
        "Inicia Debug E2", "RetDebugEmp", "Inicia Debug E3"},
       3},
      {"RetDebugEmp names E2: the setup and E2, and the RetDebugEmp line of the employee after it",
       nullptr,
       "E2",
       {"LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp", "Inicia Debug E2", "RetDebugEmp"},
       1},
      {"RetDebug 1 and RetDebugEmp names nobody selected",
       "1",
       "E9",
       {"INICIA", "Version", "LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp"},
       0},
      {"RetDebugEmp with trailing blanks",
       nullptr,
       "E2   ",
       {"LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp", "Inicia Debug E2", "RetDebugEmp"},
       1},
      {"RetDebug 256 keeps the low 8 bits: off", "256", "", {}, 0},
      {"RetDebug 0", "0", "", {}, 0},
  };
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    fixture::Database db;
    // The blank RetDebugEmp of a quiet company would hide the case in which the parameter is not
    // set at all.
    company(db, /*quiet=*/false);
    if (c.RetDebug) db.param("RetDebug", c.RetDebug);
    if (c.RetDebugEmp) db.param("RetDebugEmp", c.RetDebugEmp);
    for (const char* code : {"E1", "E2", "E3"}) employeeWithSalary(db, named(code));
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(progressTags(h.trace()), c.want) << c.name;
    EXPECT_EQ(h.recorded().boxes.size(), c.wantQuestions) << c.name;
    // Tracing must not affect the calculation: the three employees are counted in each case.
    EXPECT_EQ(h.run.employeeCount, 3) << c.name;
  }
}

TEST_F(CalculationRun, QuestionAnsweredNoEndsTracingForTheRun) {
  db.param("RetDebug", "1");
  for (const char* code : {"E1", "E2", "E3"}) employeeWithSalary(db, named(code));
  Session h(db, fixture::kRecording);
  // Given before the run, since the recording host answers the question while calculationRun is
  // going on.
  h.recorded().sigueAnswer = host::Button::No;
  srfsm::calculationRun(h.run);
  // A single box means that E2 and E3 were not asked about. The test stops here otherwise, because
  // the next lines read the first box.
  ASSERT_EQ(h.recorded().boxes.size(), 1u);
  EXPECT_EQ(h.recorded().boxes[0].caption, "Sigue Mostrando?");
  EXPECT_EQ(h.recorded().boxes[0].text, "E1 %    0.00");
  EXPECT_EQ(h.recorded().boxes[0].icon, host::Icon::Information);
  EXPECT_EQ(h.recorded().boxes[0].buttons, host::Buttons::OkNo);
  // Not even the " RetDebugEmp " line of E2 appears, so the answer takes effect before the next
  // employee is reached.
  EXPECT_EQ(progressTags(h.trace()), (std::vector<std::string>{"INICIA", "Version", "LOC:F_INI", "FILTRADO",
                                                               "RetDebugEmp", "RetDebugEmp", "Inicia Debug E1"}));
  // The answer changes tracing only: every employee is still posted.
  EXPECT_EQ(h.run.employeeCount, 3);
  // The last employee's row has lost its 99.99, so the posting went on to the end with tracing
  // off.
  EXPECT_EQ(h.row("E3"), "2 0.0");
}

TEST_F(CalculationRun, EmployeeQueryWithAndWithoutFilter) {
  struct Case {
    const char* name;
    const char* filtro;
    std::string wantQuery;
    int wantCount;
  };
  // AND binds more tightly than OR in SQL, so without the brackets "OR 1=1" would select all four
  // employees. The expected counts therefore test the brackets as well as the text.
  const Case cases[] = {
      {"blank filter", "   ", kBaseQuery, 2},
      {"filter with trailing blanks", "EMP.EMPLEADO = 'E2'   ", kBaseQuery + " AND (EMP.EMPLEADO = 'E2')", 1},
      // In its brackets an OR narrows the two conditions: E3, E4 stay out.
      {"an OR stays one condition", "EMP.EMPLEADO = 'E2' OR 1=1", kBaseQuery + " AND (EMP.EMPLEADO = 'E2' OR 1=1)", 2},
      {"an OR that names the others", "EMP.EMPLEADO = 'E2' OR EMP.ESTADO = 'R' OR EMP.IND_P_LIQ = '0'",
       kBaseQuery + " AND (EMP.EMPLEADO = 'E2' OR EMP.ESTADO = 'R' OR EMP.IND_P_LIQ = '0')", 1},
      {"a bracket inside a text is no bracket", "EMP.APELLIDOS <> ')' OR EMP.EMPLEADO = 'E2'",
       kBaseQuery + " AND (EMP.APELLIDOS <> ')' OR EMP.EMPLEADO = 'E2')", 2},
      // The comment and the semicolon stay after the closing bracket.
      {"a semicolon and a comment at the end", "EMP.EMPLEADO = 'E2'; -- solo E2",
       kBaseQuery + " AND (EMP.EMPLEADO = 'E2'); -- solo E2", 1},
  };
  employeeWithSalary(db, named("E1"));
  employeeWithSalary(db, named("E2"));
  // E3 and E4 have a salary like the others, and each fails just one of the two fixed conditions.
  // What keeps them out is the query and not a lack of income.
  fixture::Employee inactive = named("E3");
  inactive.estado = "R";
  employeeWithSalary(db, inactive);
  fixture::Employee notSettled = named("E4");
  notSettled.indPLiq = "0";
  employeeWithSalary(db, notSettled);
  db.param("RetDebug", "1");
  for (const Case& c : cases) {
    // Has to come before the session's run, as the filter is taken from the globals. It also
    // clears what the previous case left there.
    cycletest::resetGlobals(c.filtro);
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(linesStartingWith(h.trace(), " FILTRADO "), std::vector<std::string>{" FILTRADO " + c.wantQuery})
        << c.name;
    // The trace and the host must show the same text: what is logged is what was sent, and it was
    // sent once.
    EXPECT_EQ(h.recorded().selections, std::vector<std::string>{c.wantQuery}) << c.name;
    EXPECT_EQ(h.run.employeeCount, c.wantCount) << c.name;
    // 99.99 is the percentage each row starts with, so finding it again means that the row was not
    // updated.
    EXPECT_EQ(h.row("E3"), "2 99.99") << c.name;
    EXPECT_EQ(h.row("E4"), "2 99.99") << c.name;
    // The database is shared by the cases, so the RRU rows of one run are removed before the next
    // one begins.
    h.exec("DELETE FROM RRU");
  }
}

// The filter is the user's SQL: it may only select employees. A query the
// host refuses, or one longer than the host's SQL text, stops with the
// query on the clipboard; if the user goes on, nothing is calculated and
// no row is written.
TEST_F(CalculationRun, RefusedFiltersWriteNothing) {
  // With 10100 letters the filter alone is already longer than the 10039 characters a query may
  // have.
  const std::string longFilter = "EMP.EMPLEADO <> '" + std::string(10100, 'x') + "'";
  // The entry "1=1) OR (1=1" has balanced brackets once it is wrapped, but its OR would then stand
  // outside them and undo the fixed conditions. Counting brackets is not enough to refuse it.
  const char* filters[] = {
      "1=1; DELETE FROM EMP",
      "1=1; UPDATE EMP SET PORC_RETENCION = 0, Procedimto = '9'",
      "EMP.EMPLEADO IN (SELECT EMPLEADO FROM EMP); DROP TABLE EMP",
      "1=1) OR (1=1",
      "1=1 UNION ALL SELECT * FROM EMP",
      longFilter.c_str(),
  };
  employeeWithSalary(db, named("E1"));
  employeeWithSalary(db, named("E2"));
  for (const char* filtro : filters) {
    cycletest::resetGlobals(filtro);
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    // The refused query is reported exactly as it would have been sent, wrapped filter included.
    const std::string query = kBaseQuery + " AND (" + filtro + ")";
    ASSERT_EQ(h.recorded().stops.size(), 1u) << filtro;
    const std::string& stop = h.recorded().stops[0];
    // The message is a reason, a blank and then the query. This length makes sure there is some
    // reason in front, and the next check compares the end of the text.
    EXPECT_GT(stop.size(), query.size() + 2) << filtro;
    EXPECT_EQ(stop.substr(stop.size() - query.size() - 1), " " + query) << filtro;
    EXPECT_EQ(h.recorded().clipboard, query) << filtro;
    EXPECT_EQ(h.trace(), std::vector<std::string>{kNotCalculated}) << filtro;
    EXPECT_EQ(h.run.employeeCount, 0) << filtro;
    // Reading the whole table covers the filters that would delete, update or drop it: two rows
    // with their starting values show that none of them was carried out.
    EXPECT_EQ(h.query("SELECT EMPLEADO || ' ' || Procedimto || ' ' || PORC_RETENCION FROM EMP ORDER BY 1"),
              (std::vector<std::string>{"E1 2 99.99", "E2 2 99.99"}))
        << filtro;
    h.exec("DELETE FROM RRU");
  }
}

// The query is never cut: up to 10039 characters it is sent whole, one
// more and it is not sent at all. Characters, not bytes: a letter of two
// or three bytes counts as one.
TEST_F(CalculationRun, EmployeeQueryLengthLimit) {
  employeeWithSalary(db, named("E1"));
  // The query with nothing between the quotes. It is plain ASCII, so its size in bytes is also its
  // number of characters, and the filler has to supply exactly the rest.
  const std::string empty = kBaseQuery + " AND (EMP.EMPLEADO <> '')";
  // One, two and three bytes in UTF-8. A limit counted in bytes would refuse the last two at 10039
  // characters.
  for (const std::string letter : {"x", "Ñ", "€"}) {
    for (size_t length : {size_t{10039}, size_t{10040}}) {
      std::string filler;
      // Adds one letter per missing character. Counting from empty.size() and not from the size of
      // the growing text is what keeps this a count of characters.
      for (size_t i = empty.size(); i < length; ++i) filler += letter;
      const std::string filtro = "EMP.EMPLEADO <> '" + filler + "'";
      const std::string query = kBaseQuery + " AND (" + filtro + ")";
      cycletest::resetGlobals(filtro);
      Session h(db, fixture::kRecording);
      srfsm::calculationRun(h.run);
      if (length == 10039) {
        EXPECT_EQ(h.recorded().selections, std::vector<std::string>{query}) << letter;
        EXPECT_TRUE(h.recorded().stops.empty()) << letter;
        EXPECT_EQ(h.run.employeeCount, 1) << letter;
      } else {
        EXPECT_TRUE(h.recorded().selections.empty()) << letter;
        // The message gives the counted length, 10040, for each of the three letters, although the
        // queries differ in bytes.
        EXPECT_EQ(h.recorded().stops,
                  std::vector<std::string>{"La consulta de empleados tiene 10040 caracteres y el maximo es 10039; no "
                                           "fue enviada a la base de datos " +
                                           query})
            << letter;
        EXPECT_EQ(h.recorded().clipboard, query) << letter;
        EXPECT_EQ(h.run.employeeCount, 0) << letter;
        EXPECT_EQ(h.row("E1"), "2 99.99") << letter;
      }
      h.exec("DELETE FROM RRU");
      // The accepted query lets the run write a new percentage for E1. Without this line the next
      // refused query would find that value and not 99.99.
      h.exec("UPDATE EMP SET PORC_RETENCION = 99.99");
    }
  }
}

TEST_F(CalculationRun, StopMessageAnsweredEndEndsTheApplication) {
  employeeWithSalary(db, named("E1"));
  cycletest::resetGlobals("EMP.EMPLEADO <> '" + std::string(10100, 'x') + "'");
  Session h(db, fixture::kRecording);
  h.recorded().stopAnswer = host::StopAnswer::End;
  // Answering End leaves calculationRun by an exception, so nothing after the stop message is
  // carried out. The row check below confirms that no result was posted first.
  EXPECT_THROW(srfsm::calculationRun(h.run), host::ApplicationEnded);
  EXPECT_EQ(h.row("E1"), "2 99.99");
}

TEST(DateCheck, UndefinedPeriodStopsBeforeAnyQuery) {
  struct Case {
    const char* name;
    int32_t F_I, F_F;
    const char* RetDebug;
    std::vector<std::string> wantTrace;
  };
  const int32_t jan1 = day(2014, 1, 1), jun30 = day(2014, 6, 30);
  // A date of 0 or below counts as not defined, whichever of the two it is. The start lines are
  // logged before the dates are checked, so they are the only trace, and the line that nothing was
  // calculated is not written here.
  const Case cases[] = {
      {"start not set", 0, jun30, nullptr, {}},
      {"end not set", jan1, 0, nullptr, {}},
      {"negative end", jan1, -5, nullptr, {}},
      {"tracing on: only the start lines", jan1, 0, "1", {kStartLine, " Version retefuente 1.0"}},
  };
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    // After resetGlobals, which would put the valid half-year back.
    host::GLO.F_I = c.F_I;
    host::GLO.F_F = c.F_F;
    fixture::Database db;
    company(db);
    if (c.RetDebug) db.param("RetDebug", c.RetDebug);
    employeeWithSalary(db, named("E1"));
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    ASSERT_EQ(h.recorded().boxes.size(), 1u) << c.name;
    EXPECT_EQ(h.recorded().boxes[0].caption, "ATENCION proceso no continuado") << c.name;
    EXPECT_EQ(h.recorded().boxes[0].text, "Fechas para el recalculo MAL DEFINIDAS ") << c.name;
    EXPECT_EQ(h.recorded().boxes[0].icon, host::Icon::Question) << c.name;
    EXPECT_EQ(h.trace(), c.wantTrace) << c.name;
    // No selection means that the run stopped before the employee query, not that the query found
    // nobody.
    EXPECT_TRUE(h.recorded().selections.empty()) << c.name;
    EXPECT_EQ(h.row("E1"), "2 99.99") << c.name;
  }
}

// The check looks at each date on its own and does not compare them: a start after the end shows
// no message and the employee query is still sent. What the calculation gives for such a window is
// left open.
TEST_F(CalculationRun, DatesInTheWrongOrderAreNotRefused) {
  host::GLO.F_I = day(2014, 6, 30);
  host::GLO.F_F = day(2014, 1, 1);
  employeeWithSalary(db, named("E1", "2010-01-01"));
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  EXPECT_TRUE(h.recorded().boxes.empty());
  EXPECT_EQ(h.recorded().selections.size(), 1u);
}

TEST_F(CalculationRun, HiredOnTheLastDayIsLeftOutWithoutATrace) {
  db.param("RetDebug", "1");
  employeeWithSalary(db, named("E1", "2014-06-30"));
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  // The second "RetDebugEmp" is the line of E1 itself, written before the hire date leaves it out.
  // No "Inicia Debug" follows.
  EXPECT_EQ(progressTags(h.trace()),
            (std::vector<std::string>{"INICIA", "Version", "LOC:F_INI", "FILTRADO", "RetDebugEmp", "RetDebugEmp"}));
  EXPECT_EQ(h.trace().back(), kNotCalculated);
  // Hired on the day the period ends is too late, while the DaysWorked case hired one day earlier
  // is calculated with 2 days.
  EXPECT_EQ(h.run.employeeCount, 0);
  EXPECT_EQ(h.row("E1"), "2 99.99");
}

TEST_F(CalculationRun, EndLineOnlyWhenNobodyReachedTheReport) {
  employeeWithSalary(db, named("E1"));
  db.employee(named("E2"));  // no income: ERR# 1
  {
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(h.run.employeeCount, 1);
    // E2 fails in this run too, but one employee that reached the report is enough to suppress the
    // line.
    EXPECT_TRUE(linesStartingWith(h.trace(), kNotCalculated).empty());
  }
  // Leaves E2 as the only employee, so the second run has someone to select and still nobody to
  // report.
  db.exec("DELETE FROM RRU");
  db.exec("DELETE FROM EMP WHERE EMPLEADO = 'E1'");
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  EXPECT_EQ(h.run.employeeCount, 0);
  EXPECT_EQ(h.trace().back(), kNotCalculated);
}

TEST_F(CalculationRun, MinimumService) {
  struct Case {
    const char* hired;
    int wantCount;
    const char* wantM8;
  };
  // The limit itself is enough: from 01.01 the count is 5 x 30 + 29 + 1 = 180 and the employee
  // stays, from 02.01 it is 179 and the employee is left out. The line with both numbers is traced
  // either way.
  const Case cases[] = {
      {"2014-01-02", 0, " Dias Laborados 179 Tope en dias 180 EMP:F_ANTIGUEDAD 02.01.2014 LOC:F_FIN 30.06.2014"},
      {"2014-01-01", 1, " Dias Laborados 180 Tope en dias 180 EMP:F_ANTIGUEDAD 01.01.2014 LOC:F_FIN 30.06.2014"},
  };
  db.param("RteTopDias", "180");
  db.param("RetDebug", "1");
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    // Both cases use the code E1, so the employee of the first is removed. The parameters stay,
    // which is why they can be set once before the loop.
    db.exec("DELETE FROM EMP");
    db.exec("DELETE FROM RRU");
    employeeWithSalary(db, named("E1", c.hired));
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(h.run.employeeCount, c.wantCount) << c.hired;
    std::vector<std::string> m8;
    for (const std::string& l : h.trace())
      if (l.find(" Tope en dias ") != std::string::npos) m8.push_back(l);
    EXPECT_EQ(m8, std::vector<std::string>{c.wantM8}) << c.hired;
  }
}

// The minimum-service count does not move the window back to the hire date:
// income paid before the period does not count.
TEST_F(CalculationRun, MinimumServiceKeepsTheWindowAtThePeriod) {
  db.param("RteTopDias", "10");
  db.employee(named("E1", "2013-01-01"));
  // Paid on the day before the period starts and after the hire date. If the window began at the
  // hire date, this 3,000,000 would count and the employee would be calculated.
  db.movement("E1", "SUELDO", "2013-12-31", 3000000);
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  EXPECT_EQ(h.run.employeeCount, 0);
  // Passing the minimum of 10 days is not the problem: the employee is dropped for having no
  // income in the window, and the line says so even though tracing is off.
  EXPECT_EQ(linesStartingWith(h.trace(), "Empleado sin acumulado E1").size(), 1u);
}

TEST(UvtValue, MissingEndsTheRunAtTheFirstEmployeeThatNeedsIt) {
  struct Case {
    const char* name;
    const char* year;
    double value;
  };
  // A missing row and a value of 0 or below are treated alike, so a stored value that is not
  // positive cannot be used as the UVT.
  const Case cases[] = {{"no row for the year", "2013", 27485}, {"zero", "2014", 0}, {"negative", "2014", -1}};
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    fixture::Database db;
    // The company helper is not used, as it would add a valid value for 2014. The other settings
    // it makes are repeated below.
    db.uvt(c.year, c.value);
    db.param("RetDebugEmp", "");
    db.param("RetSemDenB", "6");
    db.param("RetSemPm1Ps4", "S");
    db.grouping("AG", "SUELDO");
    employeeWithSalary(db, named("E1", "2010-01-01", "1"));  // left out before the UVT read
    employeeWithSalary(db, named("E2"));
    employeeWithSalary(db, named("E3"));
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    // The message appears once although E2 and E3 both need the value, so the run ends at E2 and
    // does not try the next employee. E1 has its own line, because RetSemPm1Ps4 at S leaves out
    // its procedure 1 first.
    EXPECT_EQ(h.trace(), (std::vector<std::string>{" Empleado E1 RetSemPm1Ps4 S EMP:Procedimto 1 RetSinActEMP N",
                                                   "Tabla ESSO ValorUVT No encontrado , para el AÑO SYF:ANO 2014"}))
        << c.name;
    EXPECT_EQ(h.run.employeeCount, 0) << c.name;
    EXPECT_EQ(h.row("E2"), "2 99.99") << c.name;
    EXPECT_EQ(h.row("E3"), "2 99.99") << c.name;
    // The progress window had not been given a name yet, so the value is needed before an employee
    // is shown there.
    EXPECT_TRUE(h.recorded().progressTexts.empty()) << c.name;
  }
}

TEST_F(CalculationRun, NameOnTheProgressWindowAndReport) {
  struct Case {
    const char* apellidos;
    const char* nombres;
    const char* want;
  };
  // The name holds 30 characters. The surnames of the third case fill them all and leave no room
  // for the first name; in the fourth, 24 + 1 + 5 = 30 keeps MARIA and drops JOSE. Empty surnames
  // leave no blank in front.
  const Case cases[] = {
      {"PEREZ GOMEZ", "ANA", "PEREZ GOMEZ ANA"},
      {"", "ANA", "ANA"},
      {"GONZALEZ RODRIGUEZ DE LA TORRE", "MARIA", "GONZALEZ RODRIGUEZ DE LA TORRE"},
      {"GONZALEZ RODRIGUEZ DE LA", "MARIA JOSE", "GONZALEZ RODRIGUEZ DE LA MARIA"},
  };
  for (const Case& c : cases) {
    db.exec("DELETE FROM EMP");
    fixture::Employee e = named("E1");
    e.apellidos = c.apellidos;
    e.nombres = c.nombres;
    employeeWithSalary(db, e);
    Session h(db, fixture::kRecording);
    srfsm::calculationRun(h.run);
    EXPECT_EQ(h.run.LOC.APENMB.trimmed(), c.want) << c.apellidos;
    // The window and the report must agree, including where the name was cut.
    EXPECT_EQ(h.recorded().progressTexts, std::vector<std::string>{c.want}) << c.apellidos;
  }
}

}  // namespace
