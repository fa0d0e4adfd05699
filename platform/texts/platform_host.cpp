/*
 * Words the host's own problems in Spanish: concepts, policy parameters and output files. Values
 * that come from the data or the system are passed in and set into fixed sentences; a parameter's
 * text is first made fit for one line by shownText, and a file's kind is read from its extension
 * by kindOfFile. The sentences start in lower case and carry no line end, so a caller can put them
 * after a prefix.
 */
#include "platform/texts/platform_host.h"

#include "platform/texts/parameter_faults.h"

#include <cstdio>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/host_facts.h"

namespace texts {

namespace {

// Needed because a std::string_view cannot be joined to a std::string with +.
std::string s(std::string_view v) { return std::string(v); }

// A parameter's text as the user reads it in one line: control characters
// as \xNN, and a long text cut (never inside a character) after 60 bytes.
std::string shownText(std::string_view text) {
  constexpr size_t kShown = 60;
  size_t n = text.size();
  // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
  // would split a character, so n steps back to that character's first byte: an "ó" in bytes 59
  // and 60 moves the cut from 60 to 59.
  if (n > kShown) {
    n = kShown;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::string out;
  for (const char ch : text.substr(0, n)) {
    // Where char is signed, the bytes of accented letters are negative and would pass the test for
    // control characters below.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(ch);
    }
  }
  // Gives the length of the whole original text, not of the part shown.
  if (n < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// The result ends with a space so the name can follow directly. The comparison is case-sensitive,
// and the size test keeps the subtraction from wrapping on a name shorter than the extension.
std::string kindOfFile(std::string_view name) {
  auto endsWith = [&](std::string_view ext) {
    return name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
  };
  if (endsWith(host::kExportFileExtension)) return "archivo de exportación ";
  if (endsWith(host::kPageIndexExtension)) return "índice de las imágenes de página ";
  return "archivo ";
}

}  // namespace

std::string noConcept(std::string_view path) {
  return "la base de datos de nómina " + s(path) + " no tiene ningún concepto en la tabla CPT";
}

std::string unknownConcept(std::string_view code, std::string_view path) {
  return "el concepto '" + s(code) + "' no está en la tabla CPT de " + s(path) + " (elija uno con --concepto CÓDIGO)";
}

// Shows both the rejected text and host::realText of the value taken instead, so the user sees
// what the calculation goes on with.
std::string parameterProblem(const host::ParameterNotice& n) {
  return "el parámetro " + s(n.key) + " del concepto " + s(host::rtrim(n.code)) + " es \"" + shownText(n.text) +
         "\", " + parameterFault(n.fault, n.low, n.high) + ": se usa " + host::realText(n.taken);
}

std::string fileNotCreated(std::string_view name, std::string_view why) {
  return "no se pudo crear el " + kindOfFile(name) + s(name) + ": " + s(why);
}

std::string linesNotWritten(int64_t count, std::string_view name, std::string_view why) {
  return std::to_string(count) + (count == 1 ? " línea del " : " líneas del ") + kindOfFile(name) + s(name) +
         (count == 1 ? " no se pudo escribir: " : " no se pudieron escribir: ") + s(why);
}

std::string fileNotCopied(std::string_view from, std::string_view to, std::string_view why) {
  return "no se pudo copiar " + s(from) + " a " + s(to) + ": " + s(why);
}

std::string fileInUse() { return "el archivo está en uso por otro programa"; }
std::string fileNotOpen() { return "el archivo no está abierto"; }
std::string fileOpenForReading() { return "el archivo está abierto solo para leer"; }

}  // namespace texts
