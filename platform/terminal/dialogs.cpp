// The windows as lines on standard error, the questions as lines read from
// standard input. An answer the user types that is not understood is asked
// again; the end of the input takes the question's default (for the
// destination dialog: cancel, as closing a dialog does).
#include "platform/terminal/dialogs.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

#include "host/fixed_text.h"
#include "host/host_facts.h"
#include "host/utf8_text.h"
#include "platform/texts/dialogs.h"

namespace platform {

namespace {

std::string lower(std::string_view s) {
  std::string out(host::ltrim(host::rtrim(s)));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A yes/no answer typed on the terminal; nullopt when not understood.
std::optional<bool> yesNo(std::string_view typed, bool deflt) {
  const std::string a = lower(typed);
  if (a.empty()) return deflt;
  if (a == "s" || a == "si" || a == "s\xc3\xad" || a == "ok" || a == "y" || a == "yes") return true;
  if (a == "n" || a == "no") return false;
  return std::nullopt;
}

constexpr int kAttempts = 5;  // a question not understood this often takes its default

// The columns of the terminal on standard error; 0 when it cannot tell.
size_t terminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

bool isDestinationName(std::string_view text) {
  for (size_t d = 0; d < std::size(host::kDestinations); ++d)
    if (host::isDestination(text, static_cast<host::Destination>(d))) return true;
  return false;
}

Dialogs::Dialogs(Answers answers) : Dialogs(std::move(answers), std::cin, std::cerr) { measureTerminal_ = true; }

Dialogs::Dialogs(Answers answers, std::istream& in, std::ostream& out)
    : answers_(std::move(answers)), in_(in), out_(out), clock_([] { return std::chrono::steady_clock::now(); }) {}

void Dialogs::show(std::string_view text) {
  clearProgress();
  out_ << text << '\n';
  out_.flush();
}

bool Dialogs::ask(std::string_view prompt, std::string& answer) {
  clearProgress();
  out_ << prompt;
  out_.flush();
  const auto asked = clock_();
  const bool read = static_cast<bool>(std::getline(in_, answer));
  answering_ += clock_() - asked;
  if (!read) {
    out_ << '\n';
    out_.flush();
    return false;
  }
  return true;
}

void Dialogs::O_GETDEV(uint8_t& GLOBALRESPONSE, std::string_view currentPrinter) {
  GLOBALRESPONSE = host::kDialogCancelled;
  if (answers_.cancel) return;

  std::string destino;
  if (answers_.destino) {
    destino = *answers_.destino;  // kept as written: the run gives each spelling its meaning
  } else if (answers_.terminal) {
    show(texts::destinationMenu());
    for (int attempt = 0; destino.empty(); ++attempt) {
      std::string typed;
      if (!ask(texts::destinationPrompt(), typed)) return;
      const std::string a = lower(typed);
      if (a == "c" || a == "cancelar") return;
      if (a.empty()) {
        destino = std::string(host::kDestinations[0]);
      } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '5') {
        destino = std::string(host::kDestinations[a[0] - '1']);
      } else if (a.size() == 1 && a[0] >= '0' && a[0] <= '9') {
        // Not one of the five numbers: asked again.
      } else if (isDestinationName(typed)) {
        destino = std::string(host::rtrim(typed));  // as typed: each spelling keeps its meaning
      } else {
        show(texts::destinationUnknown(host::rtrim(typed)));  // 'disco' is not 'Disco': asked again
      }
      if (destino.empty() && attempt + 1 >= kAttempts) return;
    }
  } else {
    destino = std::string(host::kDestinations[0]);
  }

  host::SYF.DESTINO = destino;
  host::SYF.TMPFILE = answers_.salida ? std::string_view(*answers_.salida) : kDefaultOutput;
  host::SYF.GENPRINT = answers_.impresora ? std::string_view(*answers_.impresora) : currentPrinter;
  host::SYF.NCOPIAS = static_cast<int16_t>(answers_.copias);
  if (answers_.fuente) {
    host::SYF.SLCFONT = 1;
    host::SYF.TYPEFACE = answers_.fuente->typeface;
    host::SYF.FONTSIZE = answers_.fuente->size;
    host::SYF.FONTCOLOR = answers_.fuente->color;
    host::SYF.FONTSTYLE = answers_.fuente->style;
  } else {
    host::SYF.SLCFONT = 0;
  }
  host::SYF.LANDSCAPE = answers_.horizontal ? 1 : 0;
  host::SYF.SAVPRINTER = currentPrinter;
  GLOBALRESPONSE = host::kDialogConfirmed;
}

void Dialogs::drawProgress(std::string line) {
  // A line longer than the terminal would wrap, and the carriage return
  // would no longer go back to its start.
  if (measureTerminal_)
    if (const size_t columns = terminalColumns(); columns > 1) line = std::string(host::utf8::cut(line, columns - 1));
  const size_t width = host::utf8::characterCount(line);  // the columns it takes
  if (width < progressWidth_) line.append(progressWidth_ - width, ' ');
  out_ << '\r' << line;
  out_.flush();
  progressWidth_ = width;
}

void Dialogs::clearProgress() {
  if (progressWidth_ == 0) return;
  out_ << '\r' << std::string(progressWidth_, ' ') << '\r';
  out_.flush();
  progressWidth_ = 0;
}

void Dialogs::progressOpen(std::string_view title) {
  progressTitle_ = std::string(title);
  progressOpen_ = true;
  rateStart_.reset();
  if (answers_.terminal) drawProgress(texts::progressLine(progressTitle_, ""));
}

// Estimated from the rate since the first place seen in this selection:
// the employees done since then in the time since then, less the time the
// user took to answer questions.
std::optional<std::chrono::seconds> Dialogs::timeLeft(const Progress& where) {
  const auto now = clock_();
  if (!rateStart_ || where.total != rateTotal_ || where.done < rateStartDone_) {
    rateStart_ = now;
    rateStartDone_ = where.done;
    rateTotal_ = where.total;
    answering_ = {};
    return std::nullopt;
  }
  const size_t doneSince = where.done - rateStartDone_;
  if (doneSince == 0) return std::nullopt;
  const auto elapsed = std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(now - *rateStart_ - answering_).count());
  const auto remaining = static_cast<long double>(where.total - where.done);
  const long double ms = static_cast<long double>(elapsed) * remaining / static_cast<long double>(doneSince);
  return std::chrono::seconds(static_cast<long long>((ms + 999) / 1000));
}

void Dialogs::progressUserText(std::string_view text, std::optional<Progress> where) {
  if (!progressOpen_ || !answers_.terminal) return;
  if (!where || where->total == 0) {
    drawProgress(texts::progressLine(progressTitle_, text));
    return;
  }
  const std::optional<std::chrono::seconds> left = timeLeft(*where);
  drawProgress(texts::progressLine(progressTitle_, text, where->done, where->total, left));
}

void Dialogs::progressClose() {
  clearProgress();
  progressOpen_ = false;
}

host::Button Dialogs::messageBox(std::string_view caption, std::string_view text, host::Icon, host::Buttons buttons) {
  // A question answered in advance is neither asked nor shown: a traced run
  // asks "Sigue Mostrando?" after every employee.
  if (buttons == host::Buttons::OkNo && caption == host::kSigueMostrando && answers_.sigueMostrando)
    return *answers_.sigueMostrando ? host::Button::Ok : host::Button::No;
  show(texts::messageBoxLine(caption, text));
  if (buttons != host::Buttons::OkNo) return host::Button::Ok;
  if (!answers_.terminal) return host::Button::Ok;
  const bool sigueMostrando = caption == host::kSigueMostrando;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string typed;
    if (!ask(sigueMostrando ? texts::sigueMostrandoPrompt() : texts::yesNoPrompt(true), typed)) break;
    // "todos": yes, now and for every employee after this one.
    if (const std::string a = lower(typed); sigueMostrando && (a == "todos" || a == "todo")) {
      answers_.sigueMostrando = true;
      return host::Button::Ok;
    }
    if (const auto yes = yesNo(typed, true)) return *yes ? host::Button::Ok : host::Button::No;
  }
  return host::Button::Ok;
}

host::StopAnswer Dialogs::stopMessage(std::string_view text) {
  std::string shown = texts::stopMessageLine(text);
  if (clipboardFresh_) shown += "\n" + texts::clipboardLine(clipboard_);
  clipboardFresh_ = false;
  show(shown);
  if (answers_.alDetenerSeguir) return *answers_.alDetenerSeguir ? host::StopAnswer::Continue : host::StopAnswer::End;
  if (answers_.terminal) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string typed;
      if (!ask(texts::stopPrompt(), typed)) break;
      const std::string a = lower(typed);
      if (a.empty() || a == "t" || a == "terminar") return host::StopAnswer::End;
      if (a == "s" || a == "seguir") return host::StopAnswer::Continue;
    }
  }
  return host::StopAnswer::End;
}

void Dialogs::setClipboard(std::string_view text) {
  clipboard_ = std::string(text);
  clipboardFresh_ = true;
}

void Dialogs::notice(std::string_view text) { show(text); }

bool Dialogs::askPrint(std::string_view pdfPath) {
  if (answers_.imprimir) return *answers_.imprimir;
  if (!answers_.terminal) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string typed;
    if (!ask(texts::printPrompt(pdfPath), typed)) break;
    if (const auto yes = yesNo(typed, false)) return *yes;
  }
  return false;
}

}  // namespace platform
