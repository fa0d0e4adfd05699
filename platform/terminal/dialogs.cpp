// The windows as lines on standard error, the questions as lines read from
// standard input. An answer the user types that is not understood is asked
// again; the end of the input takes the question's default (for the
// destination dialog: cancel, as closing a dialog does).
#include "platform/terminal/dialogs.h"

#include <cctype>
#include <iostream>

#include "host/fixed_text.h"
#include "host/host_facts.h"
#include "host/utf8_text.h"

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

}  // namespace

Dialogs::Dialogs(Answers answers) : Dialogs(std::move(answers), std::cin, std::cerr) {}

Dialogs::Dialogs(Answers answers, std::istream& in, std::ostream& out)
    : answers_(std::move(answers)), in_(in), out_(out) {}

void Dialogs::show(std::string_view text) {
  clearProgress();
  out_ << text << '\n';
  out_.flush();
}

bool Dialogs::ask(std::string_view prompt, std::string& answer) {
  clearProgress();
  out_ << prompt;
  out_.flush();
  if (!std::getline(in_, answer)) {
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
    std::string menu = "Destino del reporte:";
    int n = 1;
    for (std::string_view d : host::kDestinations) menu += "\n  " + std::to_string(n++) + " " + std::string(d);
    show(menu);
    for (int attempt = 0; destino.empty(); ++attempt) {
      std::string typed;
      if (!ask("Elija 1-5 o un nombre (Enter = Pantalla, c = cancelar): ", typed)) return;
      const std::string a = lower(typed);
      if (a == "c" || a == "cancelar") return;
      if (a.empty()) {
        destino = std::string(host::kDestinations[0]);
      } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '5') {
        destino = std::string(host::kDestinations[a[0] - '1']);
      } else if (a.size() == 1 && a[0] >= '0' && a[0] <= '9') {
        // Not one of the five numbers: asked again.
      } else {
        destino = std::string(host::rtrim(typed));  // as typed: 'disco' is not 'Disco'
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

void Dialogs::drawProgress(std::string_view text) {
  std::string line = progressTitle_ + ": " + std::string(text);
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
  if (answers_.terminal) drawProgress("");
}

void Dialogs::progressUserText(std::string_view text) {
  if (progressOpen_ && answers_.terminal) drawProgress(text);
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
  show("[" + std::string(caption) + "] " + std::string(text));
  if (buttons != host::Buttons::OkNo) return host::Button::Ok;
  if (!answers_.terminal) return host::Button::Ok;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string typed;
    if (!ask("(si/no, Enter = si): ", typed)) break;
    if (const auto yes = yesNo(typed, true)) return *yes ? host::Button::Ok : host::Button::No;
  }
  return host::Button::Ok;
}

host::StopAnswer Dialogs::stopMessage(std::string_view text) {
  std::string shown = "[Detenido] " + std::string(text);
  if (clipboardFresh_) shown += "\n  Consulta (copiada al portapapeles): " + clipboard_;
  clipboardFresh_ = false;
  show(shown);
  if (answers_.alDetenerSeguir) return *answers_.alDetenerSeguir ? host::StopAnswer::Continue : host::StopAnswer::End;
  if (answers_.terminal) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string typed;
      if (!ask("(terminar/seguir, Enter = terminar): ", typed)) break;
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
    if (!ask("Imprimir " + std::string(pdfPath) + "? (si/no, Enter = no): ", typed)) break;
    if (const auto yes = yesNo(typed, false)) return *yes;
  }
  return false;
}

}  // namespace platform
