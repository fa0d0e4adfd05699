// The host's windows on a terminal: the destination dialog, the progress
// window, message boxes, the question box, the stop message and the
// clipboard.
//
// A question answered by an option (Answers) is not asked (nor shown); an
// unanswered one is shown and asked on the terminal when there is one, and
// otherwise takes its default. Message boxes and the stop message's text go
// to standard error.
// The progress window is a one-line status on standard error while a
// terminal is attached: its title, once the selection is known the
// employees done of the selected ones and the time left (from the rate so
// far, the time spent waiting for the user's answers left out), and the
// current employee's name; cut to the terminal's width.
// "Sigue Mostrando?" asked on the terminal also takes "todos": yes, and the
// question is answered so for the rest of the run, neither asked nor shown.
// There is no system clipboard: the clipboard's text is kept and shown with
// the next stop message.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "host/globals.h"
#include "host/host.h"
#include "host/host_facts.h"
#include "platform/terminal/answers.h"

namespace platform {

// The output path when none is given: a name in the current folder.
inline constexpr std::string_view kDefaultOutput = "retencion";

// Whether `text` names one of the five destinations as the procedure reads
// SYF:DESTINO: 'Disco' with its capitals, the others in any case
// (host_facts.h); anything else would mean the preview alone.
bool isDestinationName(std::string_view text);

// Where the run is in the employee selection: the employees before the
// current one, and how many were selected.
struct Progress {
  size_t done = 0;
  size_t total = 0;
};

class Dialogs {
 public:
  // Questions are read from standard input, everything is shown on
  // standard error.
  explicit Dialogs(Answers answers);
  // The same over other streams (tests). The streams must outlive the object.
  Dialogs(Answers answers, std::istream& in, std::ostream& out);

  // O_GETDEV: the destination and its settings into SYF (DESTINO, TMPFILE,
  // GENPRINT, NCOPIAS, SLCFONT and the font, LANDSCAPE, SAVPRINTER = the
  // printer's current device); GLOBALRESPONSE := 1 when confirmed, 0 when
  // cancelled. A cancelled dialog changes nothing in SYF.
  void O_GETDEV(uint8_t& GLOBALRESPONSE, std::string_view currentPrinter);

  void progressOpen(std::string_view title);
  // `where` is the place in the selection, when it is known.
  void progressUserText(std::string_view text, std::optional<Progress> where = std::nullopt);
  void progressClose();
  // Shows caption and text; for Buttons::OkNo returns the answer (given in
  // advance for "Sigue Mostrando?", else asked on the terminal, else OK).
  host::Button messageBox(std::string_view caption, std::string_view text, host::Icon icon, host::Buttons buttons);
  // Shows the text, and the clipboard's text when one was set since the last
  // stop message; returns the answer given in advance, else the terminal's,
  // else End.
  host::StopAnswer stopMessage(std::string_view text);
  void setClipboard(std::string_view text);

  // The clock the time left is measured by (tests); steady_clock by default.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }
  const std::string& clipboard() const { return clipboard_; }

  // Tells the user something (the preview's file, a printing problem).
  void notice(std::string_view text);
  // The preview's question: print? (default no).
  bool askPrint(std::string_view pdfPath);

  // True while a question is about to be asked on the terminal (the host
  // commits what is complete first).
  bool willAsk(bool answered) const { return !answered && answers_.terminal; }
  const Answers& answers() const { return answers_; }

 private:
  // Writes a line of text, clearing the progress line first.
  void show(std::string_view text);
  // Asks on the terminal; false at the end of the input.
  bool ask(std::string_view prompt, std::string& answer);
  void drawProgress(std::string line);
  std::optional<std::chrono::seconds> timeLeft(const Progress& where);
  void clearProgress();

  Answers answers_;
  std::istream& in_;
  std::ostream& out_;
  std::string clipboard_;
  bool clipboardFresh_ = false;  // set since the last stop message
  std::string progressTitle_;
  bool progressOpen_ = false;
  size_t progressWidth_ = 0;      // characters of the progress line on the screen
  bool measureTerminal_ = false;  // standard error: its width cuts the progress line
  Clock clock_;
  // Where the estimate of the time left starts: the time and the employees
  // done then; the time spent waiting for answers since then, which is not
  // the run's.
  std::optional<std::chrono::steady_clock::time_point> rateStart_;
  size_t rateStartDone_ = 0, rateTotal_ = 0;
  std::chrono::steady_clock::duration answering_{};
};

}  // namespace platform
