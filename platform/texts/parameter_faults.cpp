/*
 * Turns the reason a number was rejected into a Spanish clause starting with "que", to follow
 * whatever names the value.
 */
#include "platform/texts/parameter_faults.h"

#include "host/day_number.h"

namespace texts {

std::string parameterFault(host::NumberFault fault, int64_t low, int64_t high) {
  // With no default case, a compiler can warn when a new fault has no text; until then it would
  // yield the empty string.
  switch (fault) {
    case host::NumberFault::NotANumber:
      return "que no es un número (cifras con un punto antes de los decimales, sin separador de miles ni exponente)";
    case host::NumberFault::TooManyDigits:
      return "que tiene más de 36 cifras";
    case host::NumberFault::Fraction:
      return "que no es un número entero";
    case host::NumberFault::OutOfRange:
      return "que está fuera del intervalo de " + std::to_string(low) + " a " + std::to_string(high);
    case host::NumberFault::NotADate:
      // The limits are shown both as day numbers and as dates.
      return "que no es el número de día de una fecha (de " + std::to_string(low) + ", el " + host::dateText(low) +
             ", a " + std::to_string(high) + ", el " + host::dateText(high) + ")";
    case host::NumberFault::None:
      break;
  }
  return {};
}

}  // namespace texts
