/*
 * Writes the help of the demo command and the line that reports a finished demo database. The
 * numbers come from the caller, but the payroll period and the year are plain text in both
 * functions, so they must agree with the data that is generated.
 */
#include "platform/texts/demo.h"

#include "platform/texts/command_line.h"

namespace texts {

std::string demoHelp(int64_t maxEmployees) {
  // Adjacent literals merge before + applies, so this is one long literal, the limit, and a second
  // literal. The std::string from to_string is what makes the joins valid, since two literals
  // cannot be added.
  return "Uso: retefuente demo BD [--empleados N] [--semilla S] [--sin-traza] [--forzar]\n"
         "\n"
         "Crea la base de datos de nómina BD como init y la llena con una empresa inventada cuya\n"
         "historia de nómina va del 2013-12-01 al 2014-11-30, el período del cálculo de diciembre\n"
         "de 2014:\n"
         "  retefuente run BD --desde 2013-12-01 --hasta 2014-11-30 --ano 2014\n"
         "Los empleados ganan de uno a treinta salarios mínimos de 2014 (616.000 pesos), con aportes\n"
         "a pensión, salud y voluntarios, bonos de alimentación, variables de trabajo (medicina\n"
         "prepagada, intereses de vivienda, dependientes), ausencias, ingresos nuevos, salarios\n"
         "integrales y empleados con procedimiento 1; el concepto SRF lleva los parámetros de la\n"
         "política, con la traza encendida. Los mismos N y S dan siempre la misma empresa.\n"
         "\n"
         "  --empleados N   cuántos empleados, de 1 a " +
         std::to_string(maxEmployees) +
         " (si no se da: 300)\n"
         "  --semilla S     la semilla del generador, un número entero de 0 en adelante (si no se da: 2014)\n"
         "  --sin-traza     el parámetro RetDebug en 0: el cálculo no escribe traza\n"
         "  --forzar        reemplaza BD cuando ya existe y no está vacía (si no, se rechaza)\n"
         "\n" +
         exitStatuses();
}

// The dates and options repeat the run command shown in demoHelp, so a new period has to be
// changed in both. Counts carry no thousands separator: 12000 movements read "12000 movimientos".
std::string demoDone(std::string_view path, int64_t employees, int64_t movements, int64_t workVariables) {
  return "retefuente demo: se creó " + std::string(path) + " con " + std::to_string(employees) + " empleados, " +
         std::to_string(movements) + " movimientos y " + std::to_string(workVariables) +
         " variables de trabajo (del 2013-12-01 al 2014-11-30; calcúlela con --desde 2013-12-01 --hasta "
         "2014-11-30 --ano 2014)";
}

}  // namespace texts
