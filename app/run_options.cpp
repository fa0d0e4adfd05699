/*
 * Parsing comes first and turns the words into a RunOptions; setRunGlobals later copies that into
 * GLO and SYF. Most options pass through a small helper that returns the value in its final form
 * or throws Refused, so the first bad value ends the parsing. Order matters where one option leans
 * on another: the dates are read before they are compared and before the year is derived from
 * --hasta. setRunGlobals repeats none of these checks and relies on them having been made.
 */
#include "app/run_options.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/cli.h"
#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/globals.h"
#include "host/utf8_text.h"
#include "platform/report/print_service.h"
#include "platform/terminal/dialogs.h"
#include "platform/texts/ley.h"
#include "platform/texts/run.h"

#ifndef RETEFUENTE_VERSION
#define RETEFUENTE_VERSION "0"
#endif

namespace app {

namespace {

// Values longer than the global that receives them are refused rather than
// cut: a cut path or printer name would send the output elsewhere. Both
// lengths are in characters.
std::string fitting(const std::string& option, const std::string& value, size_t width, const char* global) {
  // Counted in characters because bytes would refuse too early: "ñ" is two bytes in UTF-8 but one
  // character.
  const size_t length = host::utf8::characterCount(value);
  if (length > width) throw Refused(texts::runValueTooLong(option, value, length, width, global));
  return value;
}

int32_t isoDateOption(const std::string& option, const std::string& text) {
  const auto day = host::parseIsoDate(text);
  if (!day) throw Refused(texts::runNotADate(option, text));
  return *day;
}

std::string digitsOption(const std::string& option, const std::string& text, int min, int max, int width) {
  // The length is tested before atoi, which therefore sees at most 4 digits with the widths used
  // here and cannot overflow.
  if (text.empty() || text.size() > static_cast<size_t>(width) ||
      text.find_first_not_of("0123456789") != std::string::npos)
    throw Refused(texts::runNotANumber(option, text, min, max));
  const int v = std::atoi(text.c_str());
  if (v < min || v > max) throw Refused(texts::runNotANumber(option, text, min, max));
  std::string out = std::to_string(v);
  // Zeros fill the fixed width: "7" with width 2 becomes "07".
  return std::string(static_cast<size_t>(width) - out.size(), '0') + out;
}

int32_t fontStyle(const std::string& text) {
  // Digits alone are the finished style, weight and flags in one number; anything else is read as
  // words joined by "+".
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<int32_t>(wholeOption("run", "--fuente ESTILO", text, 0, 0xFFFF));
  int32_t weight = 400, flags = 0;
  size_t start = 0;
  // With <=, a trailing "+" still yields an empty word, which matches no name: "NEGRITA+" is
  // refused, and so is an empty style.
  while (start <= text.size()) {
    const size_t plus = text.find('+', start);
    const std::string word =
        host::upper(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (word == "NORMAL")
      weight = 400;
    else if (word == "NEGRITA" || word == "BOLD")
      weight = 700;
    else if (word == "CURSIVA" || word == "ITALIC")
      flags |= host::kFontItalic;
    else if (word == "SUBRAYADO" || word == "UNDERLINE")
      flags |= host::kFontUnderline;
    else if (word == "TACHADO" || word == "STRIKEOUT")
      flags |= host::kFontStrikeout;
    else
      throw Refused(texts::runFontStyle(text));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  // The last weight word wins while the flags accumulate: "NEGRITA+CURSIVA" gives 700 plus
  // kFontItalic.
  return weight + flags;
}

int32_t fontColor(const std::string& text) {
  if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    const long rgb = std::strtol(text.c_str() + 1, nullptr, 16);
    // Red and blue change places, as the result keeps red in its lowest byte: "#FF8000" becomes
    // 0x0080FF.
    return static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }
  // This form is already in the result's byte order and is not swapped: 0xFF, decimal 255 and
  // "#FF0000" give the same number. Eight characters leave room for six digits, the same ceiling
  // as the decimal form.
  if (text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0) && text.size() <= 8 &&
      text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
    return static_cast<int32_t>(std::strtol(text.c_str() + 2, nullptr, 16));
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<int32_t>(wholeOption("run", "--fuente COLOR", text, 0, 0xFFFFFF));
  throw Refused(texts::runFontColour(text));
}

host::Font parseFont(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() > 4 || parts[0].empty()) throw Refused(texts::runFontForm(text));
  host::Font font;
  font.typeface = fitting("--fuente", parts[0], host::SyfValues{}.TYPEFACE.width, "SYF:TYPEFACE");
  // Parts left off keep the defaults of host::Font: "Mono,10" sets only the typeface and the size.
  if (parts.size() > 1) font.size = static_cast<int32_t>(wholeOption("run", "--fuente TAMAÑO", parts[1], 1, 200));
  if (parts.size() > 2) font.color = fontColor(parts[2]);
  if (parts.size() > 3) font.style = fontStyle(parts[3]);
  return font;
}

// The options that take a value (`valued`) or none, as the help's table
// names them.
const std::set<std::string>& runOptionNames(bool valued) {
  static const auto names = [] {
    std::pair<std::set<std::string>, std::set<std::string>> s;
    for (const texts::RunOption& o : texts::runOptions()) (o.value.empty() ? s.second : s.first).emplace(o.name);
    return s;
  }();
  return valued ? names.first : names.second;
}

}  // namespace

RunOptions parseRunOptions(const std::vector<std::string>& words, bool terminal) {
  const Arguments args("run", words, runOptionNames(true), runOptionNames(false));
  args.expectPositional({"BD"});
  RunOptions o;
  o.database = args.positional()[0];
  o.answers.terminal = terminal;
  // Fresh values that serve only for the widths of their fields; parsing leaves the live GLO and
  // SYF alone.
  const host::GloValues glo{};
  const host::SyfValues syf{};

  if (auto v = args.value("--desde")) o.desde = isoDateOption("--desde", *v);
  if (auto v = args.value("--hasta")) o.hasta = isoDateOption("--hasta", *v);
  // Equal dates pass, as a period of one day.
  if (o.desde && o.hasta && *o.desde > *o.hasta)
    throw Refused(texts::runPeriodReversed(*args.value("--desde"), *args.value("--hasta")));
  if (auto v = args.value("--ano")) {
    o.ano = digitsOption("--ano", *v, 1, 9999, 4);
    // digitsOption pads "24" to "0024", so the text as typed must also have four digits.
    if (v->size() != 4) throw Refused(texts::runNotAYear(*v));
    o.anoGiven = true;
  } else if (o.hasta) {
    o.ano = digitsOption("--ano", std::to_string(host::YEAR(*o.hasta)), 1, 9999, 4);
  }
  if (auto v = args.value("--ley")) o.ley = *v;
  if (auto v = args.value("--mes")) o.mes = digitsOption("--mes", *v, 1, 12, 2);
  // Period 0 is accepted and becomes "00", distinct from the empty text of an option not given.
  if (auto v = args.value("--periodo")) o.periodo = digitsOption("--periodo", *v, 0, 99, 2);
  if (auto v = args.value("--concepto")) {
    // An empty concept already stands for the first row of CPT, so an empty value would quietly
    // choose that row.
    if (v->empty()) throw Refused(texts::runConceptEmpty());
    o.concepto = *v;
  }
  if (auto v = args.value("--filtro")) o.filtro = *v;
  if (auto v = args.value("--empresa")) o.empresa = fitting("--empresa", *v, glo.EMPRESA.width, "GLO:EMPRESA");
  if (auto v = args.value("--usuario")) o.usuario = fitting("--usuario", *v, glo.USUARIO.width, "GLO:USUARIO");
  if (auto v = args.value("--tipo-nomina"))
    o.tipoNomina = fitting("--tipo-nomina", *v, glo.TIPO_NOM.width, "GLO:TIPO_NOM");
  if (auto v = args.value("--clase-nomina"))
    o.claseNomina = fitting("--clase-nomina", *v, glo.CLASE_NOM.width, "GLO:CLASE_NOM");

  platform::Answers& a = o.answers;
  a.cancel = args.has("--cancelar");
  // Any other text would be the preview alone, as if nothing had been
  // asked: a typing error must not pass for a choice. Kept as written.
  if (auto v = args.value("--destino")) {
    if (!platform::isDestinationName(*v)) throw Refused(texts::runUnknownDestination(*v));
    a.destino = fitting("--destino", *v, syf.DESTINO.width, "SYF:DESTINO");
  }
  if (auto v = args.value("--salida")) {
    const std::string path = fitting("--salida", *v, syf.TMPFILE.width, "SYF:TMPFILE");
    // Extensions such as ".pdf" are added to the trimmed path. After a final "/" nothing would be
    // left of the name, and a final blank would be lost.
    if (path.empty() || path.back() == '/' || path.back() == ' ') throw Refused(texts::runOutputForm(path));
    // The page-image index (.wsy) lists the file names one per line.
    if (path.find_first_of("\r\n") != std::string::npos) throw Refused(texts::runOutputLineBreak());
    // A bare file name has no parent folder, so there is nothing to test. Given `ec`, is_directory
    // does not throw, and a folder that cannot be examined is refused like a missing one.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
      throw Refused(texts::runOutputFolderMissing(path, folder.string()));
    a.salida = path;
  }
  if (auto v = args.value("--impresora")) {
    if (v->empty()) throw Refused(texts::runPrinterEmpty());
    a.impresora = fitting("--impresora", *v, syf.GENPRINT.width, "SYF:GENPRINT");
    // Without a print service (none installed, its scheduler stopped) the
    // name cannot be checked, and is taken as before.
    const platform::PrinterLookup found = platform::lookUpPrinter(*a.impresora);
    if (found.answer == platform::PrinterKnown::Unknown)
      throw Refused(texts::runUnknownPrinter(*a.impresora, found.known));
  }
  if (auto v = args.value("--copias")) a.copias = static_cast<int>(wholeOption("run", "--copias", *v, 1, 999));
  if (auto v = args.value("--fuente")) a.fuente = parseFont(*v);
  a.horizontal = args.has("--horizontal");
  if (args.has("--imprimir") && args.has("--no-imprimir")) throw Refused(texts::runPrintContradiction());
  // With neither option, imprimir keeps the value Answers starts with.
  if (args.has("--imprimir")) a.imprimir = true;
  if (args.has("--no-imprimir")) a.imprimir = false;
  if (auto v = args.value("--sigue-mostrando")) {
    const std::string w = host::upper(*v);
    if (w == "SI" || w == "S")
      a.sigueMostrando = true;
    else if (w == "NO" || w == "N")
      a.sigueMostrando = false;
    else
      throw Refused(texts::runSigueMostrandoAnswer(*v));
  }
  if (auto v = args.value("--al-detener")) {
    const std::string w = host::upper(*v);
    if (w == "TERMINAR")
      a.alDetenerSeguir = false;
    else if (w == "SEGUIR")
      a.alDetenerSeguir = true;
    else
      throw Refused(texts::runAlDetenerAnswer(*v));
  }
  o.borrador = args.has("--borrador");
  // The limit starts at 1 second, whereas the wait below may be 0; both end at 86,400 seconds, one
  // day.
  if (auto v = args.value("--limite-filtro")) o.limiteFiltro = secondsValue("--limite-filtro", *v, 1, 86'400);
  // Unset or empty, the database layer's own wait.
  if (const char* v = std::getenv("RETEFUENTE_ESPERA"); v != nullptr && *v != '\0')
    o.espera = secondsValue("RETEFUENTE_ESPERA", v, 0, 86'400);
  return o;
}

std::chrono::seconds secondsValue(const std::string& what, const std::string& text, int64_t min, int64_t max) {
  // Digits only: "10s", " 10", "+10" and "1e3" are not read as a number.
  int64_t v = -1;
  // Text that is not read leaves v at -1, which the range test refuses because the callers pass a
  // min of 0 or 1. Nine digits cannot overflow stoll.
  if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
    v = std::stoll(text);
  if (v < min || v > max) throw Refused(texts::runNotSeconds(what, text, min, max));
  return std::chrono::seconds(v);
}

void setRunGlobals(const RunOptions& o, int32_t today, int32_t hora) {
  host::GloValues& glo = host::GLO;
  // A date that was not given is stored as day 0.
  glo.F_I = o.desde.value_or(0);
  glo.F_F = o.hasta.value_or(0);
  glo.FILTRADO = o.filtro;
  glo.EMPRESA = o.empresa;
  glo.ANO = o.ano;
  glo.MES = o.mes;
  glo.PRD = o.periodo;
  glo.TIPO_NOM = o.tipoNomina;
  glo.CLASE_NOM = o.claseNomina;
  glo.USUARIO = o.usuario ? *o.usuario : loginName();
  glo.FECHA = today;
  glo.HORA = hora;
  // Starts equal to GLO:ANO. Under a later law runCommand then replaces SYF:ANO alone, so this
  // function has to run before that.
  host::SYF.ANO = o.ano;
  host::SYF.CNFOPCION = std::string("retefuente ") + RETEFUENTE_VERSION;
}

std::string loginName() {
  // The account of the effective user comes first, the environment only when that gives no name.
  // getpwuid's storage may be reused by a later call; the returned string is a copy.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr && *pw->pw_name != '\0')
    return pw->pw_name;
  for (const char* var : {"LOGNAME", "USER"})
    if (const char* v = std::getenv(var); v != nullptr && *v != '\0') return v;
  return {};
}

}  // namespace app
