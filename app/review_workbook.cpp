/*
 * Turns the results and summary of a run into an Excel workbook of three sheets. Writer owns the
 * libxlsxwriter book and its formats, while each Sheet carries the row to be written next, which
 * the caller advances once the row is complete. One pass over the results fills the first two
 * sheets together, and the run's parameters and counts follow as label and value pairs. The file
 * is written when the book is closed, so close() comes last and its text is the outcome of the
 * whole.
 */
#include "app/review_workbook.h"

#include <xlsxwriter.h>

#include <cstdio>

#include "platform/database/result_codes.h"
#include "platform/texts/corridas.h"
#include "platform/texts/revisar.h"

namespace app {
namespace {

// An ISO date ("2014-11-30", or the date of "2014-11-30 10:00:00") as the
// workbook's date; false when it is none.
bool dateOf(const std::string& iso, lxw_datetime& out, bool withTime) {
  // Parts that the text lacks stay 0: "2014-11-30" reads three fields, and with `withTime` gives
  // midnight.
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  const int n = std::sscanf(iso.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &m, &d, &hh, &mm, &ss);
  // Year, month and day must all be read; the year starts at 1900 because Excel's dates do.
  if (n < 3 || y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = lxw_datetime{y, m, d, withTime ? hh : 0, withTime ? mm : 0, withTime ? static_cast<double>(ss) : 0.0};
  return true;
}

// A worksheet and its next row, counted from 0. The book owns the worksheet, so a Sheet is of no
// use after close().
struct Sheet {
  lxw_worksheet* ws;
  lxw_row_t row = 0;
};

// Owns the workbook from creation to close. Check ok() before using anything else, because without
// a book there are no formats or sheets.
class Writer {
 public:
  explicit Writer(const std::string& path) : book_(workbook_new(path.c_str())) {
    if (!book_) return;
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    percent_ = workbook_add_format(book_);
    format_set_num_format(percent_, "0.00");
    amount_ = workbook_add_format(book_);
    format_set_num_format(amount_, "#,##0.00");
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "yyyy-mm-dd");
    timestamp_ = workbook_add_format(book_);
    format_set_num_format(timestamp_, "yyyy-mm-dd hh:mm:ss");
  }
  ~Writer() {
    // Covers an exit without close(), such as an exception: the book is still released, and its
    // error is dropped.
    if (book_ && !closed_) (void)workbook_close(book_);
  }
  bool ok() const { return book_ != nullptr; }

  // Adds a sheet with its headings in bold and frozen, and starts the data on row 1. Without
  // headings the data starts on row 0.
  Sheet sheet(const std::string& name, const std::vector<std::string>& headings) {
    Sheet s{workbook_add_worksheet(book_, name.c_str())};
    for (size_t c = 0; c < headings.size(); ++c)
      worksheet_write_string(s.ws, 0, static_cast<lxw_col_t>(c), headings[c].c_str(), bold_);
    if (!headings.empty()) worksheet_freeze_panes(s.ws, 1, 0);
    s.row = headings.empty() ? 0 : 1;
    return s;
  }

  void text(Sheet& s, lxw_col_t c, const std::string& v) { worksheet_write_string(s.ws, s.row, c, v.c_str(), nullptr); }
  void number(Sheet& s, lxw_col_t c, const std::optional<double>& v, lxw_format* f) {
    // An absent value leaves the cell blank, so it cannot be mistaken for a 0.
    if (v) worksheet_write_number(s.ws, s.row, c, *v, f);
  }
  void whole(Sheet& s, lxw_col_t c, int64_t v) {
    // Cells hold numbers as doubles, which are exact for whole numbers up to 2^53.
    worksheet_write_number(s.ws, s.row, c, static_cast<double>(v), nullptr);
  }
  void date(Sheet& s, lxw_col_t c, const std::string& iso, bool withTime) {
    lxw_datetime dt{};
    // A text that is not a date is kept as text, so the reader still sees what was recorded; an
    // empty one leaves the cell blank.
    if (dateOf(iso, dt, withTime))
      worksheet_write_datetime(s.ws, s.row, c, &dt, withTime ? timestamp_ : date_);
    else if (!iso.empty())
      text(s, c, iso);
  }

  std::string close() {
    // Set before closing because workbook_close() frees the book even when it fails, and the
    // destructor must not close it again.
    closed_ = true;
    const lxw_error e = workbook_close(book_);
    return e == LXW_NO_ERROR ? std::string() : std::string(lxw_strerror(e));
  }

  lxw_format *percent_ = nullptr, *amount_ = nullptr, *date_ = nullptr, *timestamp_ = nullptr, *bold_ = nullptr;

 private:
  lxw_workbook* book_;
  bool closed_ = false;
};

// Blank unless both values are there: 12.50 and 10.00 give 2.50, but 12.50 and nothing give
// nothing.
std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return std::nullopt;
  return *a - *b;
}

// Takes the text only if it is a number to its last character: "1500.5" gives 1500.5, while "1500
// x" gives nothing.
std::optional<double> numberOf(const std::optional<std::string>& t) {
  if (!t || t->empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t->c_str(), &end);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

std::string writeReviewWorkbook(const std::string& path, const platform::RunSummary& summary,
                                const std::vector<platform::ResultInfo>& results) {
  Writer w(path);
  // Creating the book does not yet open the file, so a path that cannot be written shows up only
  // in close().
  if (!w.ok()) return texts::workbookNotCreated();

  // The cells below are placed by position, so their order must follow that of the headings.
  Sheet res = w.sheet(texts::sheetResults(), texts::resultHeadings());
  Sheet left = w.sheet(texts::sheetLeftOut(), texts::leftOutHeadings());
  // The first columns of both sheets: who, and what became of them.
  auto who = [&](Sheet& sheet, const platform::ResultInfo& r) {
    lxw_col_t c = 0;
    w.whole(sheet, c++, r.position);
    w.text(sheet, c++, r.code);
    w.text(sheet, c++, r.name);
    w.text(sheet, c++, texts::resultText(r.result));
    w.text(sheet, c++, texts::reasonText(r.reason));
    return c;
  };
  // Every result gets a row in the first sheet, and those not posted get one in the second too.
  // The rows advance separately: if only the second of three results is not posted, it is on row 2
  // of the first sheet and row 1 of the other.
  for (const platform::ResultInfo& r : results) {
    lxw_col_t c = who(res, r);
    w.number(res, c++, r.pctBefore, w.percent_);
    w.number(res, c++, r.pctAfter, w.percent_);
    w.number(res, c++, difference(r.pctAfter, r.pctBefore), w.percent_);
    w.number(res, c++, r.pctReport, w.percent_);
    w.text(res, c++, r.procBefore);
    w.text(res, c++, r.procAfter);
    w.text(res, c++, texts::yesNo(r.update));
    // The column advances even without days; otherwise the hire date and all after it would move
    // one heading to the left.
    if (r.days) w.whole(res, c, *r.days);
    ++c;
    w.date(res, c++, r.hired, false);
    for (const std::optional<double>& f : r.figures) w.number(res, c++, f, w.amount_);
    w.text(res, c++, r.variable);
    // With no earlier value and a new one of 1500, the change is 1500; without a new value the
    // change stays blank.
    const std::optional<double> before = numberOf(r.varBefore), after = numberOf(r.varAfter);
    w.number(res, c++, before, w.amount_);
    w.number(res, c++, after, w.amount_);
    // A variable that had no row before starts from 0.
    w.number(res, c++, difference(after, before ? before : std::optional<double>(0)), w.amount_);
    ++res.row;
    if (r.result == platform::result::kPosted) continue;
    lxw_col_t l = who(left, r);
    w.text(left, l++, r.detail);
    w.text(left, l++, r.reason);
    ++left.row;
  }

  // No headings here: each row has its label in column 0 and its value in column 1, and the
  // helpers below advance the row themselves.
  Sheet run = w.sheet(texts::sheetRun(), {});
  const platform::RunInfo& i = summary.run;
  auto label = [&](const char* what) {
    worksheet_write_string(run.ws, run.row, 0, texts::runLabel(what).c_str(), w.bold_);
  };
  auto line = [&](const char* what, const std::string& v) {
    label(what);
    w.text(run, 1, v);
    ++run.row;
  };
  auto count = [&](const char* what, int64_t v) {
    label(what);
    w.whole(run, 1, v);
    ++run.row;
  };
  auto when = [&](const char* what, const std::string& v, bool withTime) {
    label(what);
    w.date(run, 1, v, withTime);
    ++run.row;
  };
  count("NUMERO", i.number);
  line("CLASE", i.kind);
  line("ESTADO", i.state);
  when("INICIO", i.start, true);
  when("FIN", i.end, true);
  line("USUARIO", i.user);
  line("VERSION", i.version);
  when("DESDE", i.desde, false);
  when("HASTA", i.hasta, false);
  line("ANO", i.ano);
  line("MES", i.mes);
  line("PERIODO", i.periodo);
  line("CONCEPTO", i.concepto);
  line("FILTRO", i.filtro);
  line("DESTINO", i.destino);
  line("SALIDA", i.salida);
  line("LEY", i.ley);
  count("SELECCIONADOS", i.selected);
  count("LIQUIDADOS", i.posted);
  count("ACTUALIZADOS", i.updated);
  count("EXCLUIDOS", i.leftOut);
  count("NO_CALCULADOS", i.notCalculated);
  count("FUERA_ESTADO", i.outByState);
  count("FUERA_NO_LIQUIDAR", i.outByFlag);
  count("FUERA_FILTRO", i.outByFilter);
  count("SUBEN", summary.up);
  count("BAJAN", summary.down);
  count("IGUALES", summary.same);
  count("CAMBIAN_PROC", summary.procedureChanges);
  // The approval rows appear only for a run with a recorded approval time.
  if (!i.approvedAt.empty()) {
    line("APROBO", i.approvedBy);
    when("APROBADA", i.approvedAt, true);
  }
  worksheet_set_column(run.ws, 0, 0, 48, nullptr);
  worksheet_set_column(run.ws, 1, 1, 24, nullptr);
  return w.close();
}

}  // namespace app
