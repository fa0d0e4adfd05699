// The host's windows on a terminal: the destination dialog, the progress
// window, message boxes, the question box, the stop message and the
// clipboard.
//
// A question answered by an option (Answers) is not asked; an unanswered one
// is asked on the terminal when there is one, and otherwise takes its
// default. Message boxes and the stop message's text go to standard error.
// The progress window is a one-line status on standard error while a
// terminal is attached: its title and the current employee's name.
// There is no system clipboard: the clipboard's text is kept and shown with
// the next stop message.
#pragma once

#include <string>
#include <string_view>

#include "host/globals.h"
#include "host/host.h"
#include "platform/answers.h"

namespace platform {

class Dialogs {
 public:
  explicit Dialogs(Answers answers);

  // O_GETDEV: the destination and its settings into SYF (DESTINO, TMPFILE,
  // GENPRINT, NCOPIAS, SLCFONT and the font, LANDSCAPE, SAVPRINTER = the
  // printer's current device); GLOBALRESPONSE := 1 when confirmed, 0 when
  // cancelled.
  void O_GETDEV(uint8_t& GLOBALRESPONSE, std::string_view currentPrinter);

  void progressOpen(std::string_view title);
  void progressUserText(std::string_view text);
  void progressClose();
  host::Button messageBox(std::string_view caption, std::string_view text, host::Icon icon, host::Buttons buttons);
  host::StopAnswer stopMessage(std::string_view text);
  void setClipboard(std::string_view text);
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
  Answers answers_;
  std::string clipboard_;
  std::string progressTitle_;
  bool progressShown_ = false;
};

}  // namespace platform
