#include "output/report.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/number_text.h"
#include "host/utf8_text.h"
#include "run/law.h"
#include "run/parameters.h"

namespace srfsm {

namespace {

using host::Align;
using host::Picture;

// The forms in which the report shows its numbers: width, decimals, thousands
// grouped by commas; only the base in UVT is blank when zero.
namespace shown {
constexpr Picture Percentage{5, 2, true};     // RFTE_ANT, RFTE_ACT
constexpr Picture Whole13{13, 0, true};       // BASEDEV
constexpr Picture Whole12{12, 0, true};       // BASEDED
constexpr Picture Whole11{11, 0, true};       // SALARIO
constexpr Picture Whole10{10, 0, true};       // DED_OBL, SLR_EXN, DEDUCIBLE, BASESAL, DED_SAL
constexpr Picture BaseUvt{9, 2, true, true};  // BASE
constexpr Picture Months{6, 2, true};         // DENOM_1, DENOM_3
constexpr Picture UvtValue{10, 2, true};      // RetVlrUVT in the header
constexpr Picture PageNumber{4, 0};           // leading zeros blank
}  // namespace shown

// A control shows its text without the blanks that pad a fixed width: the
// control's own alignment places it.
std::string trimmed(std::string_view s) { return std::string(host::ltrim(host::rtrim(s))); }

std::string number(double value, const Picture& picture) { return trimmed(host::formatPicture(value, picture)); }

// The first `n` characters of a fixed-width text, without trailing blanks.
std::string cut(std::string_view s, size_t n) { return std::string(host::rtrim(host::utf8::cut(s, n))); }

// GLO:HORA (hundredths of a second since midnight, plus 1) as hh.mm.ss;
// no time (0) is blank.
std::string hourText(int32_t hora) {
  if (hora <= 0) return {};
  const int32_t seconds = (hora - 1) / 100;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// "Ley 2023 (Ley 2277 de 2022) - UVT y tabla de 2026 - Topes: suma de la
// ventana", or "... - Topes: cada mes".
std::string lawLine(const Run& run) {
  return "Ley " + std::string(lawCode(run)) + " (" + run.LEY.NORMA.str() + ") - UVT y tabla de " + run.SYF.ANO.str() +
         " - Topes: " + (modeS(run) ? "suma de la ventana" : "cada mes");
}

using TextOf = std::function<std::string(int page)>;

host::Control label(int x, int y, std::string_view text, Align align = Align::Left, int width = 0) {
  host::Control c;
  c.x = x;
  c.y = y;
  c.width = width;
  c.align = align;
  c.text = [t = std::string(text)](int) { return t; };
  return c;
}

host::Control field(int x, int y, TextOf text, Align align = Align::Left, int width = 0) {
  host::Control c;
  c.x = x;
  c.y = y;
  c.width = width;
  c.align = align;
  c.text = std::move(text);
  return c;
}

// The heading lines, at heights 917 and 1104 of the page header.
constexpr int kUpperHeadingY = 917;
constexpr int kLowerHeadingY = 1104;
struct Heading {
  int x;
  const char* text;
};
constexpr Heading kUpperHeadings[] = {
    {2750, "Procedimiento"},
    {3406, "Porcentaje"},
    {4219, "Devengados"},
    {5188, "Deducción Pensiones y AFC"},
    {6469, "Salario"},
    {6896, "Deducible"},
    {7573, "Deducción de Salud"},
    {8677, "Base"},
    {9135, "Fecha"},
    {9594, "Divisor en Meses"},
};
constexpr Heading kLowerHeadings[] = {
    {188, "Empleado"}, {719, "Apellidos         Nombre"},
    {2823, "Ant."},    {3073, "Act."},
    {3344, "Ant."},    {3677, "Act."},
    {4000, "Base"},    {4635, "Promedio"},
    {5365, "Base"},    {5865, "Promedio"},
    {6438, "Excento"}, {6885, "Viv./Salud"},
    {7563, "Base"},    {8031, "Promedio"},
    {8688, "UVT"},     {9021, "Antiguedad"},
    {9615, "Dev/Ded"}, {10146, "Salud"},
};

}  // namespace

host::ReportLayout reportLayout(Run& run) {
  host::ReportLayout layout;
  layout.title = "Cálculo Semestral de Retención en la Fuente";
  layout.font = host::Font{"Arial", 7, 0, 400};
  layout.body = {167, 1646, 10646, 6531, {}};
  layout.pageHeader = {167, 240, 10656, 1406, {}};
  layout.detail = {0, 0, 0, 146, {}};
  // The page footer prints nothing; the report's second detail band (167
  // high, no controls) is never printed and so is not declared.
  layout.pageFooter = {177, 8167, 10635, 188, {}};

  // ---- Page header: its fields show the values of the moment the page starts.
  std::vector<host::Control>& h = layout.pageHeader.controls;
  h.push_back(field(
      31, 21, [&run](int) { return cut(run.GLO.EMPRESA.full(), 40); }, Align::Center, 3573));
  host::Control title = label(4979, 42, layout.title, Align::Center);
  title.font = host::Font{"Arial", 8, 0, 400};
  h.push_back(title);
  h.push_back(field(9396, 21, [](int page) { return "Página " + host::formatPicture(page, shown::PageNumber); }));
  h.push_back(label(31, 198, "Sistema - Velkaris", Align::Left, 2063));
  h.push_back(label(5500, 208, "Nómina :", Align::Right, 594));
  h.push_back(field(6115, 208, [&run](int) { return cut(run.GLO.TIPO_NOM.full(), 2); }));
  h.push_back(field(6323, 208, [&run](int) { return cut(run.GLO.CLASE_NOM.full(), 2); }));
  h.push_back(label(9302, 198, "Fecha :", Align::Right));
  h.push_back(field(9656, 198, [&run](int) { return host::dateText(run.GLO.FECHA); }));
  h.push_back(label(31, 365, "Ref - SRFSM", Align::Left, 1438));
  h.push_back(field(
      1583, 365, [&run](int) { return cut(run.GLO.USUARIO.full(), 12); }, Align::Left, 1563));
  h.push_back(label(9365, 365, "Hora :", Align::Right));
  h.push_back(field(9656, 365, [&run](int) { return hourText(run.GLO.HORA); }));
  h.push_back(label(4896, 406, "Del :"));
  h.push_back(field(5198, 406, [&run](int) { return cut(run.GLO.ANO.full(), 4); }));
  h.push_back(field(5542, 406, [&run](int) { return cut(run.GLO.MES.full(), 2); }));
  h.push_back(field(5792, 406, [&run](int) { return cut(run.GLO.PRD.full(), 2); }));
  // "Al :": the end year, month and period are the report's own fields. They
  // are blank when the run starts and nothing in the run assigns them, so
  // they always print blank.
  h.push_back(label(6063, 406, "Al :"));
  h.push_back(field(6313, 406, [ANO_H = host::FixedText<4>()](int) { return ANO_H.str(); }));
  h.push_back(field(6656, 406, [MES_H = host::FixedText<2>()](int) { return MES_H.str(); }));
  h.push_back(field(6906, 406, [PRD_H = host::FixedText<2>()](int) { return PRD_H.str(); }));
  h.push_back(label(5240, 604, "Valor UVT :"));
  h.push_back(field(5917, 604, [&run](int) { return number(run.RetVlrUVT, shown::UvtValue); }));
  // Under a version of the law after 2014: the law, the year of the UVT and
  // the table, and how the caps meet the window; version 2014's header has
  // no such line.
  if (laterLaw(run))
    h.push_back(field(
        31, 604, [&run](int) { return lawLine(run); }, Align::Left, 5100));

  for (const Heading& hd : kUpperHeadings) h.push_back(label(hd.x, kUpperHeadingY, hd.text));
  for (const Heading& hd : kLowerHeadings) h.push_back(label(hd.x, kLowerHeadingY, hd.text));

  // ---- Detail line: one per posted employee, the values of that moment.
  // Each field fills the room up to the next column (the last one up to the
  // body's right edge) less a twentieth of an inch, so that a right-aligned
  // number never touches the text of the next column; numbers and the hire
  // date are right-aligned in it, the texts and RPT.DENOM_3 left-aligned.
  constexpr int kColumnGap = 50;
  struct Column {
    int x;
    Align align;
    TextOf text;
  };
  const Column columns[] = {
      {63, Align::Left, [&run](int) { return cut(run.EMP.EMPLEADO.full(), 12); }},
      {740, Align::Left, [&run](int) { return cut(run.LOC.APENMB.full(), 30); }},
      {2875, Align::Left, [&run](int) { return cut(run.LOC.PROCEDIMTO.full(), 1); }},
      {3042, Align::Left, [&run](int) { return cut(run.LOC.PROCEDIMTO2.full(), 1); }},
      {3167, Align::Right, [&run](int) { return number(run.RPT.RFTE_ANT.value(), shown::Percentage); }},
      {3490, Align::Right, [&run](int) { return number(run.RPT.RFTE_ACT.value(), shown::Percentage); }},
      {3823, Align::Right, [&run](int) { return number(run.RPT.BASEDEV.value(), shown::Whole13); }},
      {4490, Align::Right, [&run](int) { return number(run.RPT.SALARIO.value(), shown::Whole11); }},
      {5094, Align::Right, [&run](int) { return number(run.RPT.BASEDED.value(), shown::Whole12); }},
      {5760, Align::Right, [&run](int) { return number(run.RPT.DED_OBL.value(), shown::Whole10); }},
      {6302, Align::Right, [&run](int) { return number(run.RPT.SLR_EXN.value(), shown::Whole10); }},
      {6854, Align::Right, [&run](int) { return number(run.RPT.DEDUCIBLE.value(), shown::Whole10); }},
      {7406, Align::Right, [&run](int) { return number(run.RPT.BASESAL.value(), shown::Whole10); }},
      {7948, Align::Right, [&run](int) { return number(run.RPT.DED_SAL.value(), shown::Whole10); }},
      {8500, Align::Right, [&run](int) { return number(run.RPT.BASE.value(), shown::BaseUvt); }},
      {9000, Align::Right, [&run](int) { return host::dateText(run.EMP.F_ANTIGUEDAD); }},
      {9563, Align::Right, [&run](int) { return number(run.RPT.DENOM_1.value(), shown::Months); }},
      {10094, Align::Left, [&run](int) { return number(run.RPT.DENOM_3.value(), shown::Months); }},
  };
  const size_t n = std::size(columns);
  for (size_t i = 0; i < n; ++i) {
    const Column& c = columns[i];
    const int end = i + 1 < n ? columns[i + 1].x : layout.body.width;
    host::Control control = field(c.x, 0, c.text, c.align, end - c.x - kColumnGap);
    control.height = layout.detail.height;
    layout.detail.controls.push_back(std::move(control));
  }
  return layout;
}

void printDetailLine(Run& run) { run.host.report().printDetail(); }

}  // namespace srfsm
