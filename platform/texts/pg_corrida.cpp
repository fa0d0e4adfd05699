/*
 * Words the failures of a run's reads and writes on the server, each ending with the reason passed
 * in. Long lists of employees are cut short, so a message stays readable.
 */
#include "platform/texts/pg_corrida.h"

namespace texts {

namespace {

// At most this many codes are named; the rest are counted.
constexpr size_t kCodesShown = 10;

}  // namespace

std::string serverReadFailed(std::string_view what, std::string_view why) {
  return "no se pudo leer " + std::string(what) + " del servidor: " + std::string(why);
}

std::string serverEmployeesNotStored(const std::vector<std::string>& employees, std::string_view why) {
  std::string codes;
  // Twelve employees give ten codes and " y 2 más"; exactly ten give no such ending.
  for (size_t i = 0; i < employees.size() && i < kCodesShown; ++i) codes += (i ? ", " : "") + employees[i];
  if (employees.size() > kCodesShown) codes += " y " + std::to_string(employees.size() - kCodesShown) + " más";
  // The article follows the full count, not the codes shown.
  return (employees.size() == 1 ? "el empleado " : "los empleados ") + codes + ": " + std::string(why);
}

std::string serverPolicyFailed(std::string_view why) {
  return "la consulta de la política de retención no se pudo hacer en el servidor: " + std::string(why);
}

}  // namespace texts
