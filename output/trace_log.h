// Trace lines: built left to right from literal pieces and values, then
// written into the host's trace log (RRU), one record per line.
//
// The texts of trace lines are an output format: their pieces are quoted
// verbatim where each step writes them, odd spellings and blanks included
// ("Deduciones", "Excento", "TIKET", two blanks before a value). Do not
// correct them.
//
// Pieces:
//   text()    a literal piece, as given
//   real()    a REAL in its plain text form (6.97, 1100000, -320000)
//   whole()   a LONG as a whole number
//   date()    a day number (whole part) as dd.mm.yyyy; 0 or less is empty
//   raw()     a text as stored: fixed-width texts with all their characters
//   trimmed() a text without its trailing blanks
//   field()   a report field's stored text at its full width
// A line longer than 1500 characters is cut without notice, between two
// characters (a letter of several bytes is kept whole or left out whole).
//
// write() goes through the trace writer: a failed insert shows the stop
// message " RRU " + the host's error text (the user may end the application
// there; going on loses the line). insertDirect() adds the line without that
// check, for the few lines that say so.
//
// Callers test run.tracing() before composing a line, except for the lines
// written whatever the switch says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/fixed_text.h"
#include "host/report_field.h"
#include "run/state.h"

namespace srfsm {

inline constexpr size_t kTraceWidth = 1500;

class TraceLine {
 public:
  explicit TraceLine(Run& run) : run_(run) {}

  TraceLine& text(std::string_view literal) { return append(literal); }
  TraceLine& real(double value);
  TraceLine& whole(int64_t value);
  TraceLine& date(double dayNumber);
  TraceLine& raw(std::string_view stored) { return append(stored); }
  template <size_t N>
  TraceLine& raw(const host::FixedText<N>& t) {
    return append(t.full());
  }
  template <size_t N>
  TraceLine& raw(const host::ShortText<N>& t) {
    return append(t.full());
  }
  TraceLine& trimmed(std::string_view s) { return append(host::rtrim(s)); }
  template <size_t N>
  TraceLine& trimmed(const host::FixedText<N>& t) {
    return append(t.trimmed());
  }
  TraceLine& field(const host::ReportField& f) { return append(f.text()); }

  const std::string& line() const { return line_; }

  void write();
  void insertDirect();

 private:
  TraceLine& append(std::string_view piece);
  Run& run_;
  std::string line_;
};

// The end of an employee: the trace lines the host held back are inserted;
// a failure shows the stop message, as a failed line does.
void endTraceLines(Run& run);

}  // namespace srfsm
