#include "platform/texts/traza.h"

#include "platform/texts/command_line.h"

namespace texts {

std::string trazaHelp() {
  return "Uso: retefuente traza BD\n"
         "\n"
         "Muestra la traza de la base de datos de nómina BD (tabla RRU), una línea por cada línea de\n"
         "la traza, en el orden en que se escribieron. El cálculo la escribe mientras el parámetro\n"
         "RetDebug (o RetDebugEmp) del concepto la enciende.\n"
         "\n" +
         exitStatuses();
}

std::string traceNotRead(std::string_view why) {
  return "retefuente traza: no se pudo leer la traza (SQLite: " + std::string(why) + ")";
}

std::string traceNotWritten() { return "retefuente traza: la traza no se pudo escribir en la salida"; }

}  // namespace texts
