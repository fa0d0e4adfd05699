// Every width of a record field, a form field or an output line is a number
// of characters: texts are cut between two characters, a letter of two or
// three bytes right at the cut is kept whole or left out whole, and padding
// fills the width in characters.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/fixed_text.h"
#include "output/export_file.h"
#include "output/report.h"
#include "output/trace_log.h"
#include "run/parameters.h"
#include "tests/support/fixture.h"

namespace {

std::string times(size_t n, const std::string& s) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string A = "\xC3\x81";      // Á, two bytes
const std::string N = "\xC3\x91";      // Ñ, two bytes
const std::string E = "\xE2\x82\xAC";  // €, three bytes

struct CharacterWidths : ::testing::Test {
  CharacterWidths() : session(db) {
    host::SYF = {};
    host::GLO = {};
  }
  ~CharacterWidths() override {
    host::SYF = {};
    host::GLO = {};
  }
  srfsm::Run& run() { return session.run; }

  // A control's text as the report prints it on page 1.
  std::string header(size_t control) { return srfsm::reportLayout(run()).pageHeader.controls.at(control).text(1); }
  std::string detail(size_t control) { return srfsm::reportLayout(run()).detail.controls.at(control).text(1); }

  fixture::Database db;
  fixture::Session session;
};

TEST_F(CharacterWidths, EveryCutFallsBetweenCharacters) {
  // Each width, and the text that comes out when a text is put through it.
  struct Width {
    const char* name;
    size_t width;
    std::function<std::string(const std::string&)> cut;
  };
  srfsm::Run& r = run();
  const Width widths[] = {
      {"FixedText LOC.APENMB", 30,
       [&](const std::string& s) { return r.LOC.APENMB = s, std::string(r.LOC.APENMB.full()); }},
      {"FixedText EMV.VARIABLE (variable name)", 20,
       [&](const std::string& s) { return r.EMV.VARIABLE = s, std::string(r.EMV.VARIABLE.full()); }},
      {"FixedText EMP.EMPLEADO", 20,
       [&](const std::string& s) { return r.EMP.EMPLEADO = s, std::string(r.EMP.EMPLEADO.full()); }},
      {"ShortText RetDebugEmp", 20,
       [&](const std::string& s) { return r.RetDebugEmp = s, std::string(r.RetDebugEmp.full()); }},
      {"export record", 255, [](const std::string& s) { return std::string(srfsm::ExportRecord(s).full()); }},
      {"trace line, in three pieces", srfsm::kTraceWidth,
       [&](const std::string& s) {
         // The first 7 characters, all but the last of the rest, the last one.
         const size_t n = host::utf8::characterCount(s);
         srfsm::TraceLine line(r);
         line.text(host::utf8::characters(s, 0, 7)).raw(host::utf8::characters(s, 7, n - 8));
         line.trimmed(host::utf8::characters(s, n - 1, 1));
         return line.line();
       }},
      {"report header: company", 40, [&](const std::string& s) { return r.GLO.EMPRESA = s, header(0); }},
      {"report header: payroll type", 2, [&](const std::string& s) { return r.GLO.TIPO_NOM = s, header(5); }},
      {"report header: payroll class", 2, [&](const std::string& s) { return r.GLO.CLASE_NOM = s, header(6); }},
      {"report header: user", 12, [&](const std::string& s) { return r.GLO.USUARIO = s, header(10); }},
      {"report detail: employee code", 12, [&](const std::string& s) { return r.EMP.EMPLEADO = s, detail(0); }},
      {"report detail: LOC.APENMB", 30, [&](const std::string& s) { return r.LOC.APENMB = s, detail(1); }},
  };
  // Each text, for a width w, and what the cut keeps of it.
  struct Shape {
    const char* name;
    std::function<std::string(size_t w)> text, kept;
  };
  const Shape shapes[] = {
      {"two-byte letter as the last character", [](size_t w) { return times(w - 1, "x") + A + "z"; },
       [](size_t w) { return times(w - 1, "x") + A; }},
      {"three-byte letter as the last character", [](size_t w) { return times(w - 1, "x") + E + "z"; },
       [](size_t w) { return times(w - 1, "x") + E; }},
      {"two-byte letter just past the width", [](size_t w) { return times(w, "x") + A; },
       [](size_t w) { return times(w, "x"); }},
      {"three-byte letter just past the width", [](size_t w) { return times(w, "x") + E; },
       [](size_t w) { return times(w, "x"); }},
      {"every character two bytes", [](size_t w) { return times(w + 1, N); }, [](size_t w) { return times(w, N); }},
      {"three-byte letters, then a two-byte one at the cut", [](size_t w) { return times(w - 1, E) + A + N; },
       [](size_t w) { return times(w - 1, E) + A; }},
  };
  for (const Width& w : widths)
    for (const Shape& s : shapes) EXPECT_EQ(s.kept(w.width), w.cut(s.text(w.width))) << w.name << ": " << s.name;
}

TEST_F(CharacterWidths, FixedTextsPadToTheirWidthInCharacters) {
  host::FixedText<30> name("VARGAS QUINTERO " + A + "NGELA NATALIA");  // 30 characters, 31 bytes
  EXPECT_EQ("VARGAS QUINTERO " + A + "NGELA NATALIA", name.full());
  name = "PE" + N + "A ANA";
  EXPECT_EQ("PE" + N + "A ANA" + std::string(22, ' '), name.full());
  EXPECT_EQ("PE" + N + "A ANA", name.trimmed());
  name = name.full().substr(0, 3);  // from its own text
  EXPECT_EQ("PE\xC3" + std::string(27, ' '), name.full()) << "a stray byte is one character, kept as it is";

  // A text copied into a narrower one is cut there; one into a wider one padded.
  host::FixedText<4> code(times(5, E));
  host::FixedText<6> wider;
  wider = code;
  EXPECT_EQ(times(4, E) + "  ", wider.full());

  host::ShortText<4> mode(times(3, N));
  EXPECT_EQ(times(3, N), mode.full()) << "a short text is not padded";
}

// The concept code goes into characters 6 to 9 of GLO:TAB_C, and the
// parameters read with it take those four characters back.
TEST_F(CharacterWidths, ConceptCodeInTabCIsFourCharacters) {
  db.param("RetNSalTopeBas", "3", N + "O" + N + "O");
  run().GLO.TAB_C = "ABCDE";
  run().CPT.CONCEPTO = N + "O" + N + "OS";
  srfsm::copyConceptToTabC(run());
  EXPECT_EQ("ABCDE" + N + "O" + N + "O" + std::string(11, ' '), run().GLO.TAB_C.full());
  srfsm::readParameter(run(), srfsm::P::RetNSalTopeBas);
  EXPECT_EQ(3, run().RetNSalTopeBas);
}

}  // namespace
