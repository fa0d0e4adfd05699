/*
 * Composes one trace record piece by piece and hands it to the host's log. The value converters
 * and the header's text pieces all go through append(), so the width limit is enforced there
 * alone.
 */
#include "output/trace_log.h"

#include "host/day_number.h"
#include "host/number_text.h"
#include "host/utf8_text.h"
#include "run/stop_message.h"

namespace srfsm {

TraceLine& TraceLine::append(std::string_view piece) {
  // A line of at most kTraceWidth bytes has at most as many characters: only
  // a longer one is counted.
  if (line_.size() + piece.size() <= kTraceWidth) {
    line_.append(piece);
    return *this;
  }
  const size_t characters = host::utf8::characterCount(line_);
  // With 1499 characters held, one more character of the piece goes in; with 1500 the piece is
  // left out whole.
  if (characters < kTraceWidth) line_.append(host::utf8::cut(piece, kTraceWidth - characters));
  return *this;
}

TraceLine& TraceLine::real(double value) { return append(host::realText(value)); }

TraceLine& TraceLine::whole(int64_t value) { return append(host::wholeText(value)); }

TraceLine& TraceLine::date(double dayNumber) { return append(host::dateText(host::truncateDay(dayNumber))); }

// The line is not emptied after writing, so a second call would add the same record again.
void TraceLine::write() {
  const host::Status status = run_.host.addTraceLine(line_);
  if (!status.ok()) stopMessage(run_, " RRU " + status.text);
}

void TraceLine::insertDirect() { (void)run_.host.addTraceLine(line_); }

void endTraceLines(Run& run) {
  const host::Status status = run.host.endTraceLines();
  if (!status.ok()) stopMessage(run, " RRU " + status.text);
}

}  // namespace srfsm
