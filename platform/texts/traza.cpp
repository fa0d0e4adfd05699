/*
 * Words the help of `retefuente traza` and its two failures, which are a trace that cannot be read
 * and an output that cannot be written.
 */
#include "platform/texts/traza.h"

#include "platform/texts/command_line.h"

namespace texts {

// The closing part comes from the shared exitStatuses(), so a change there changes this help too.
std::string trazaHelp() {
  return "Uso: retefuente traza BD [--corrida N] [--empleado CÓDIGO]\n"
         "\n"
         "Muestra la traza de la base de datos de nómina BD (tabla RRU), una línea por cada línea de\n"
         "la traza, en el orden en que se escribieron. El cálculo la escribe mientras el parámetro\n"
         "RetDebug (o RetDebugEmp) del concepto la enciende.\n"
         "\n"
         "  --corrida N        solo las líneas de la corrida N\n"
         "  --empleado CÓDIGO  solo las líneas de ese empleado (con --corrida, las de esa corrida)\n"
         "\n" +
         exitStatuses();
}

// `why` is shown inside the brackets as SQLite's reason, so it should hold only that.
std::string traceNotRead(std::string_view why) {
  return "retefuente traza: no se pudo leer la traza (SQLite: " + std::string(why) + ")";
}

std::string traceNotWritten() { return "retefuente traza: la traza no se pudo escribir en la salida"; }

}  // namespace texts
