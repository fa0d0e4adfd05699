// Posting of results: the rules for employees under procedure "1", the
// error path, the count, the update of the employee row and the question
// asked while tracing.
#include "cycle/posting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cycle/employee_cycle.h"
#include "output/export_file.h"
#include "tests/cycle/cycle_harness.h"

namespace {

using cycletest::company;
using cycletest::employeeWithSalary;
using cycletest::linesStartingWith;
using cycletest::named;
using fixture::Session;

// The employee as the cycle hands it over: procedure codes copied, the
// parameters of the rules as the cycle left them, the new percentage.
struct Handed {
  // Has to match the procedure stored in the row of E1, because handOver takes the code from the
  // row and not from here.
  const char* procedimto;
  const char* PrfPm1Ps4;
  const char* PrfSinActEMP;
  const char* PrfSinActEMPOrg;
  // Goes into RPT:RFTE_ACT, whose text shows two decimals.
  double percentage;
};

// Expects a row E1 in the database. Both procedure fields start from that row, so a later
// difference between LOC:PROCEDIMTO and LOC:PROCEDIMTO2 was made by postResult.
void handOver(Session& h, const Handed& in) {
  h.loadEmployee("E1");
  h.run.LOC.PROCEDIMTO = h.run.EMP.Procedimto;
  h.run.LOC.PROCEDIMTO2 = h.run.EMP.Procedimto;
  h.run.PrfPm1Ps4 = in.PrfPm1Ps4;
  h.run.PrfSinActEMP = in.PrfSinActEMP;
  h.run.PrfSinActEMPOrg = in.PrfSinActEMPOrg;
  h.run.RPT.RFTE_ACT = in.percentage;
}

// Calls postResult directly with hand-set values, so each rule is seen without the calculation.
// The percentage matters as well as the codes: with A and RetSinActEMP S, 2.10 is printed but
// leaves the row alone, while 0 is written and moves the employee to procedure 2.
TEST(postResult, RulesForProcedureOneAfterTheCalculation) {
  struct Case {
    const char* name;
    Handed in;
    const char* wantPercentage;
    const char* wantProcedimto2;
    // Procedure and percentage as stored after the call. 99.99 is what the row held before, so it
    // marks a row that was not updated.
    const char* wantRow;
  };
  const Case cases[] = {
      {"procedure 2, nothing set: updated", {"2", "N", "N", "N", 2.10}, "   2.10", "2", "2 2.1"},
      {"N with 3.50: shown as 0, not updated", {"1", "N", "S", "N", 3.50}, "   0.00", "1", "1 99.99"},
      {"N with a V: shown as 0, not updated", {"1", "N", "V", "V", 3.50}, "   0.00", "1", "1 99.99"},
      {"A under RettopProc1 days: 0 and procedure 1", {"1", "A", "S", "N", 2.10}, "   0.00", "1", "1 99.99"},
      {"A, RetSinActEMP S, positive: printed, not updated", {"1", "A", "N", "S", 2.10}, "   2.10", "1", "1 99.99"},
      {"A, RetSinActEMP S, zero: updated with 0", {"1", "A", "N", "S", 0}, "   0.00", "2", "2 0.0"},
      {"A, RetSinActEMP V: updated", {"1", "A", "N", "V", 2.10}, "   2.10", "2", "2 2.1"},
      {"A, RetSinActEMP small s is not S", {"1", "A", "N", "s", 2.10}, "   2.10", "2", "2 2.1"},
      {"C: 1 before, 2 after, updated", {"1", "C", "N", "N", 2.10}, "   2.10", "2", "2 2.1"},
      {"procedure 2 with v: counted, not updated", {"2", "N", "v", "v", 2.10}, "   2.10", "2", "2 99.99"},
      {"the N rule is for procedure 1 only", {"2", "N", "S", "S", 2.10}, "   2.10", "2", "2 99.99"},
  };
  cycletest::resetGlobals();
  for (const Case& c : cases) {
    fixture::Database db;
    // The procedure under test enters through the employee row, from where handOver copies it.
    fixture::Employee e = named("E1", "2010-01-01", c.in.procedimto);
    db.employee(e);
    Session h(db, fixture::kRecording);
    handOver(h, c.in);
    srfsm::postResult(h.run);
    EXPECT_EQ(h.run.RPT.RFTE_ACT.text(), c.wantPercentage) << c.name;
    // The earlier procedure has to survive the call; a change to 2 shows in LOC:PROCEDIMTO2 only.
    EXPECT_EQ(h.run.LOC.PROCEDIMTO.full(), c.in.procedimto) << c.name;
    EXPECT_EQ(h.run.LOC.PROCEDIMTO2.full(), c.wantProcedimto2) << c.name;
    // Counting does not depend on updating: the cases that leave the row at 99.99 also count 1.
    EXPECT_EQ(h.run.employeeCount, 1) << c.name;
    EXPECT_EQ(h.row("E1"), c.wantRow) << c.name;
    EXPECT_TRUE(h.trace().empty()) << c.name;
  }
}

// The values handed over are those of the first case above, which does update the row to 2.1. The
// error code alone makes the difference here.
TEST(postResult, ErrorCodeKeepsTheEmployeeOffEverything) {
  cycletest::resetGlobals();
  fixture::Database db;
  db.employee(named("E1"));
  Session h(db, fixture::kRecording);
  handOver(h, {"2", "N", "N", "N", 2.10});
  // Set after handOver, just as a failed calculation would leave it when posting starts.
  h.run.ERR = 1;
  srfsm::postResult(h.run);
  // The error line appears although the test never turns tracing on.
  EXPECT_EQ(h.trace(), std::vector<std::string>{
                           " ERR# Despues de politica 1 PrfSinActEMP N % Ret Actual    2.10 Procedimiento anterior 2"});
  EXPECT_EQ(h.run.employeeCount, 0);
  EXPECT_EQ(h.row("E1"), "2 99.99");
  EXPECT_TRUE(h.recorded().boxes.empty());
}

TEST(postResult, TraceLinesAndTheQuestion) {
  cycletest::resetGlobals();
  fixture::Database db;
  db.employee(named("E1", "2010-01-01", "1"));
  db.employee(named("E2"));
  Session h(db, fixture::kRecording);
  h.run.traceSwitch = 1;
  handOver(h, {"1", "A", "N", "S", 2.10});
  srfsm::postResult(h.run);
  // The lines show the flag changing during the call: PrfSinActEMP enters as N and is S in the
  // last line, because PrfSinActEMPOrg is S and 2.10 is positive. That is why the row is not
  // updated.
  EXPECT_EQ(
      h.trace(),
      (std::vector<std::string>{
          "Despues de politica ERR# 0 Sin Actualizar EMP N % Ret Actual    2.10 Procedimiento anterior 1 PrfPm1Ps4 A",
          " PrfSinActEMP N",
          " PARA ACTUALIZAR EMP PrfSinActEMP S PrfSinActEMPOrg S    RPT:RFTE_ACT    2.10 LOC:PROCEDIMTO2 1",
      }));
  EXPECT_TRUE(h.recorded().boxes.empty());  // not updated: no question

  // The answer has to be in place before postResult asks. No ends the tracing, which the check of
  // traceSwitch below confirms.
  h.recorded().sigueAnswer = host::Button::No;
  h.loadEmployee("E2");
  h.run.LOC.PROCEDIMTO2 = h.run.EMP.Procedimto;
  // handOver is not used for E2, so PrfSinActEMPOrg still holds the S of E1. Under N that does not
  // hold back the update.
  h.run.PrfPm1Ps4 = "N";
  h.run.PrfSinActEMP = "N";
  // Three decimals on purpose: 12.345 has to come out as 12.35 both in the question and in the
  // row.
  h.run.RPT.RFTE_ACT = 12.345;
  srfsm::postResult(h.run);
  ASSERT_EQ(h.recorded().boxes.size(), 1u);
  EXPECT_EQ(h.recorded().boxes[0].caption, "Sigue Mostrando?");
  EXPECT_EQ(h.recorded().boxes[0].text, "E2 %   12.35");
  EXPECT_EQ(h.recorded().boxes[0].icon, host::Icon::Information);
  EXPECT_EQ(h.recorded().boxes[0].buttons, host::Buttons::OkNo);
  EXPECT_EQ(h.run.traceSwitch, 0);
  EXPECT_EQ(h.row("E2"), "2 12.35");  // the percentage as shown, 2 decimals
}

// Procedure "1" through the whole cycle. The company has no tax table, so
// every new percentage is 0; what the cycle decides is who is posted,
// counted and updated.
TEST(ProcedureOne, RulesThroughTheWholeCycle) {
  struct Case {
    const char* name;
    // With nullptr no parameter row is inserted, which differs from a row holding N even though
    // both end alike.
    const char* RetSemPm1Ps4;  // nullptr = not set
    const char* RetSinActEMP;
    const char* procedimto;
    const char* hired;
    int wantCount;
    const char* wantRow;
    // Compared without trailing blanks. It is empty for the employee left out before the
    // calculation, since no procedure was handed over for posting.
    const char* wantProcedimto2;
    // Whether the trace must hold the line that reports the employee as left out.
    bool wantM3;
  };
  // The names count days in months of 30: hired on 2013-07-01 gives 360, and six months earlier
  // gives 540. With a limit of 360, 360 days pass and 359 do not. An updated row reads 0.0, so it
  // cannot be mistaken for the untouched 99.99.
  const Case cases[] = {
      {"S: left out before the calculation", "S", nullptr, "1", "2010-01-01", 0, "1 99.99", "", true},
      {"not set reads N: printed, never updated", nullptr, nullptr, "1", "2010-01-01", 1, "1 99.99", "1", false},
      {"N: printed, never updated", "N", nullptr, "1", "2010-01-01", 1, "1 99.99", "1", false},
      {"small a with 359 days: not updated", "a", nullptr, "1", "2013-07-02", 1, "1 99.99", "1", false},
      {"A with 360 days: updated", "A", nullptr, "1", "2013-07-01", 1, "2 0.0", "2", false},
      {"A, RetSinActEMP V, 540 days: updated", "A", "V", "1", "2013-01-01", 1, "2 0.0", "2", false},
      {"C: updated", "C", nullptr, "1", "2010-01-01", 1, "2 0.0", "2", false},
      {"procedure 2, RetSinActEMP not set: updated", nullptr, nullptr, "2", "2010-01-01", 1, "2 0.0", "2", false},
      {"procedure 2, RetSinActEMP v: not updated", nullptr, "v", "2", "2010-01-01", 1, "2 99.99", "2", false},
      {"procedure 2 and rule S: the rule does not apply", "S", nullptr, "2", "2010-01-01", 1, "2 0.0", "2", false},
  };
  for (const Case& c : cases) {
    cycletest::resetGlobals();
    fixture::Database db;
    company(db);
    if (c.RetSemPm1Ps4) db.param("RetSemPm1Ps4", c.RetSemPm1Ps4);
    if (c.RetSinActEMP) db.param("RetSinActEMP", c.RetSinActEMP);
    employeeWithSalary(db, named("E1", c.hired, c.procedimto));
    Session h(db, fixture::kRecording);
    // Runs the whole cycle, so the parameters are read from the database and not set by hand as in
    // the tests above.
    srfsm::calculationRun(h.run);
    EXPECT_EQ(h.run.employeeCount, c.wantCount) << c.name;
    EXPECT_EQ(h.row("E1"), c.wantRow) << c.name;
    EXPECT_EQ(h.run.LOC.PROCEDIMTO2.trimmed(), c.wantProcedimto2) << c.name;
    const std::vector<std::string> m3 = linesStartingWith(h.trace(), " Empleado E1 RetSemPm1Ps4 ");
    EXPECT_EQ(m3.size(), c.wantM3 ? 1u : 0u) << c.name;
  }
}

// A divisor of 0 cannot make monthly figures: the employee ends with ERR# 2
// and is neither counted nor written.
TEST(ProcedureOne, UnusableDivisorPostsNothing) {
  // The data is built here without company(), leaving no divisor defined.
  cycletest::resetGlobals();
  fixture::Database db;
  db.param("RetDebugEmp", "");
  db.uvt("2014", 27485);
  // AG is the group RetSemBas names when it is not defined, so no parameter row is needed. The
  // employee must fail with ERR# 2, not with the ERR# 1 of an employee without income.
  db.grouping("AG", "SUELDO");
  employeeWithSalary(db, named("E1"));
  Session h(db, fixture::kRecording);
  srfsm::calculationRun(h.run);
  EXPECT_EQ(h.run.employeeCount, 0);
  EXPECT_EQ(h.row("E1"), "2 99.99");
  EXPECT_EQ(linesStartingWith(h.trace(), " ERR# Despues de politica 2 ").size(), 1u);
  // With its only employee refused, the run has to end by saying that nothing was calculated.
  EXPECT_EQ(h.trace().back(), "Calculos no realizados - Revise");
}

// The export line is added for the destination 'Archivo' in any capitals.
TEST(postResult, ExportLineForArchivo) {
  // Pantalla is the counterexample: the same steps must add no employee line.
  for (const char* destino : {"archivo", "ARCHIVO", "Pantalla"}) {
    cycletest::resetGlobals();
    const std::string base = ::testing::TempDir() + "posting_export";
    // Name and destination are globals, so they are set after the reset and before the file is
    // opened.
    host::SYF.TMPFILE = base;
    host::SYF.DESTINO = destino;
    fixture::Database db;
    db.employee(named("E1"));
    {
      Session h(db, fixture::kRecording);
      // The run needs its text file object before openExportFile uses it.
      h.run.textFile = h.host.newTextFile();
      srfsm::openExportFile(h.run);
      handOver(h, {"2", "N", "N", "N", 2.10});
      srfsm::postResult(h.run);
      // Closed, and the session ended with the block, before the file is read back below.
      srfsm::closeExportFile(h.run);
    }
    std::ifstream in(base + ".syt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // One line is the header, present for every destination; the second is the employee.
    const size_t want = std::string(destino) == "Pantalla" ? 1u : 2u;
    EXPECT_EQ(lines.size(), want) << destino;
    // EXPECT_EQ does not stop the test, so this guard keeps lines[1] from being read when it does
    // not exist.
    if (lines.size() == 2) {
      EXPECT_EQ(lines[1].rfind("E1,", 0), 0u) << lines[1];
    }
    // The three rounds share one path; removing the file keeps a round from counting lines of the
    // one before.
    std::remove((base + ".syt").c_str());
  }
}

}  // namespace
