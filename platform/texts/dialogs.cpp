/*
 * Builds the texts of the terminal dialogs: menu, prompts, one-line messages and progress. The
 * functions return strings and neither print nor read input, so the code that reads an answer must
 * accept the words, and give Enter the meaning, that the prompts promise. Two texts are built from
 * others here: printPrompt ends with yesNoPrompt, and the longer progressLine takes its remaining
 * time from timeLeft.
 */
#include "platform/texts/dialogs.h"

#include <cstdio>

#include "host/host_facts.h"
#include "platform/texts/texts.h"

namespace texts {

std::string destinationMenu() {
  // Numbers follow the order of host::kDestinations from 1, so reordering that list changes what a
  // typed number stands for.
  std::string menu = "Destino del reporte:";
  int n = 1;
  for (std::string_view d : host::kDestinations) menu += "\n  " + std::to_string(n++) + " " + std::string(d);
  return menu;
}

// The range 1-5 is fixed text while the menu counts the list, so adding or removing a destination
// means changing this too.
std::string destinationPrompt() { return "Elija 1-5 o un nombre (Enter = Pantalla, c = cancelar): "; }

std::string destinationUnknown(std::string_view typed) {
  return "'" + std::string(typed) + "' no es un destino; los destinos son " + destinationNames() +
         " (Disco con mayúscula)";
}

std::string messageBoxLine(std::string_view caption, std::string_view text) {
  return "[" + std::string(caption) + "] " + std::string(text);
}

std::string yesNoPrompt(bool deflt) { return deflt ? "(sí/no, Enter = sí): " : "(sí/no, Enter = no): "; }

std::string sigueMostrandoPrompt() {
  return "(sí / no: termina la traza por el resto de la corrida / todos: sí, sin volver a preguntar; Enter = sí): ";
}

std::string stopMessageLine(std::string_view text) { return "[Detenido] " + std::string(text); }

std::string clipboardLine(std::string_view query) {
  return "  Consulta (copiada al portapapeles): " + std::string(query);
}

std::string stopPrompt() { return "(terminar/seguir, Enter = terminar): "; }

// Passing false makes the prompt offer no as the meaning of Enter.
std::string printPrompt(std::string_view pdf) { return "¿Imprimir " + std::string(pdf) + "? " + yesNoPrompt(false); }

std::string progressLine(std::string_view title, std::string_view text) {
  return std::string(title) + ": " + std::string(text);
}

std::string progressLine(std::string_view title, std::string_view text, size_t done, size_t total,
                         std::optional<std::chrono::seconds> left) {
  // The noun follows total, not done: 0 of 1 reads "0 de 1 empleado". With title T, text Ana, 3 of
  // 10 and 185 seconds the line is "T: 3 de 10 empleados, faltan 3 min 05 s: Ana"; a missing time
  // or an empty text drops out with its punctuation.
  std::string line = std::string(title) + ": " + std::to_string(done) + " de " + std::to_string(total) +
                     (total == 1 ? " empleado" : " empleados");
  if (left) line += ", faltan " + timeLeft(*left);
  if (!text.empty()) line += ": " + std::string(text);
  return line;
}

std::string timeLeft(std::chrono::seconds left) {
  // A negative time counts as zero. Smaller units are cut, not rounded: 3725 s gives 3725 / 3600 =
  // 1 h and 62 % 60 = 02 min, and the last 5 s are dropped. The limits belong to the larger unit,
  // so 60 reads "1 min 00 s" and 3600 "1 h 00 min".
  const long long s = left.count() < 0 ? 0 : left.count();
  char text[32];
  if (s < 60)
    std::snprintf(text, sizeof text, "%lld s", s);
  else if (s < 3600)
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  return text;
}

}  // namespace texts
