/*
 * Builds the Spanish text that the retefuente command line shows: help, version, exit statuses and
 * complaints about arguments. Each function joins its parameters with fixed wording and returns a
 * new string; nothing is printed or checked here, so the caller decides when a message applies and
 * where it goes. No state is kept between calls, and they can come in any order. The help, version
 * and missing-command texts end in a newline, while the other messages leave the line open for the
 * caller to end.
 */
#include "platform/texts/command_line.h"

#include "platform/texts/texts.h"

namespace texts {

namespace {

// The usage line shared by the two messages about positional arguments, so both show the same
// form. For "import" with BD, TABLA and ARCHIVO it gives "retefuente import BD TABLA ARCHIVO
// [opciones]".
std::string usage(std::string_view command, const std::vector<std::string>& names) {
  std::string out = "retefuente " + std::string(command);
  // The space goes before each name, so an empty list leaves no double space ahead of
  // "[opciones]".
  for (const std::string& n : names) out += " " + n;
  return out + " [opciones]";
}

}  // namespace

// The general help. The commands are written out by hand in two places, the usage lines and the
// descriptions, so a new or renamed command needs both changed, and the column of descriptions
// kept aligned.
std::string overviewHelp(std::string_view version) {
  // The view is copied into a std::string so that + can join it; the literals that follow are
  // merged into one at compile time, up to the explicit + before the exit statuses.
  return "retefuente " + std::string(version) +
         ": la aplicación de nómina que llama a SRFSM, el cálculo semestral de la\n"
         "retención en la fuente (procedimiento 2: la versión 2014 de la política y las leyes\n"
         "posteriores, elegidas por la fecha de corte).\n"
         "\n"
         "Uso:\n"
         "  retefuente init BD [--forzar]\n"
         "  retefuente demo BD [--empleados N] [--semilla S] [--sin-traza] [--forzar]\n"
         "  retefuente plantilla CARPETA [--forzar]\n"
         "  retefuente import BD TABLA ARCHIVO [opciones]\n"
         "  retefuente run BD [opciones] [--borrador]\n"
         "  retefuente traza BD [--corrida N] [--empleado CÓDIGO]\n"
         "  retefuente verificar BD [--completa] [opciones de run]\n"
         "  retefuente revisar BD [N] [--empleado CÓDIGO] [--xlsx ARCHIVO]\n"
         "  retefuente aprobar BD [N] [--solo CÓDIGOS] [--excepto CÓDIGOS]\n"
         "  retefuente descartar BD [N]\n"
         "  retefuente historial BD [--empleado CÓDIGO]\n"
         "  retefuente uvt BD AÑO VALOR [--reemplazar]\n"
         "  retefuente copiar ORIGEN DESTINO\n"
         "  retefuente ORDEN --help\n"
         "  retefuente --version (o -V)\n"
         "\n"
         "BD es el archivo de la base de datos de nómina, o una base en un servidor PostgreSQL\n"
         "(postgresql://...): todas las órdenes trabajan igual en los dos.\n"
         "\n"
         "Órdenes:\n"
         "  init       crea una base de datos de nómina vacía, con sus tablas y los datos de\n"
         "             referencia (los valores de la UVT y las tablas de retención)\n"
         "  demo       crea una base de datos de nómina con una empresa inventada, para probar\n"
         "  plantilla  escribe una empresa de ejemplo, un archivo CSV por tabla, para copiar y llenar\n"
         "  import     carga un archivo CSV en una tabla de una base de datos de nómina\n"
         "  run        hace el cálculo semestral sobre una base de datos de nómina; con --borrador\n"
         "             no cambia EMP ni EMV y deja la corrida para revisar y aprobar\n"
         "  traza      muestra la traza del cálculo guardada en una base de datos de nómina\n"
         "  verificar  revisa si una base de datos de nómina tiene daños\n"
         "  revisar    muestra lo que hizo una corrida, o lo escribe en un libro de cálculo\n"
         "  aprobar    aplica un borrador (run --borrador) a EMP y EMV\n"
         "  descartar  descarta un borrador\n"
         "  historial  los porcentajes de cada empleado en cada corrida\n"
         "  uvt        guarda el valor de la UVT de un año (lo publica la DIAN cada año)\n"
         "  copiar     copia toda la empresa de una base de datos de nómina a otra\n"
         "\n" +
         exitStatuses();
}

// The closing section of the general help, kept as a separate function so that it can also be
// shown alone. It brings no blank line before its heading; overviewHelp supplies that one.
// Statuses 1 and 3 cover different cases for different commands, so a change to what a command
// returns has to be reflected here.
std::string exitStatuses() {
  return "Estado de salida:\n"
         "  0  terminó bien; para run: el cálculo terminó y cada lectura y escritura de la base de\n"
         "     datos salió bien (los datos malos que encontró, y el archivo de exportación, las\n"
         "     imágenes de página, la vista previa o la impresión que fallaron, se listan en la\n"
         "     salida de errores; el PDF de la vista previa se conserva)\n"
         "  1  run: la aplicación se terminó en un mensaje de parada (lo que estaba completo se\n"
         "     conserva); verificar: la base de datos tiene daños o le falta algo que la corrida\n"
         "     necesita; aprobar: los datos de algún empleado cambiaron después del borrador y no\n"
         "     se aplicó nada\n"
         "  2  rechazado: la línea de órdenes, un archivo de entrada o la base de datos no sirven;\n"
         "     para run también: otra corrida de retefuente está en curso sobre la misma base de\n"
         "     datos (se espera hasta 30 s, o RETEFUENTE_ESPERA segundos), o una transacción de\n"
         "     escritura de otro proceso no terminó en ese tiempo; no se escribió nada\n"
         "  3  run: el cálculo terminó, pero la actualización de un empleado u otra escritura en la\n"
         "     base de datos falló o se deshizo, o una lectura falló (cada una se lista en la salida\n"
         "     de errores, con los empleados que no quedaron guardados); traza: la traza no se pudo\n"
         "     escribir\n";
}

std::string versionText(std::string_view version) {
  return "retefuente " + std::string(version) +
         "\n"
         "SRFSM: cálculo semestral de la retención en la fuente, versión 2014 de la política\n";
}

// Ends with an empty line, so that whatever the caller writes next, such as the help, stands apart
// from it.
std::string noCommand() { return "retefuente: falta la orden\n\n"; }

// The word is quoted as typed, so an empty one still shows, as ''. The valid commands come from
// the caller's list, not from the help text above.
std::string unknownCommand(std::string_view word, const std::vector<std::string>& commands) {
  return "retefuente: '" + std::string(word) + "' no es una orden; las órdenes son " + listed(commands) +
         " (vea retefuente --help)";
}

std::string unforeseenFailure(std::string_view what) { return "retefuente: falló: " + std::string(what); }

// The option is inserted as received, with no dashes added, so the caller passes it in the form
// the user should read. The command appears twice: in the prefix and in the hint to its own help.
std::string optionNeedsValue(std::string_view command, std::string_view option) {
  return commandPrefix(command) + "a la opción " + std::string(option) + " le falta su valor (vea retefuente " +
         std::string(command) + " --help)";
}

// Shows the refused value in quotes, which makes an empty value visible too.
std::string optionTakesNoValue(std::string_view command, std::string_view option, std::string_view value) {
  return commandPrefix(command) + "la opción " + std::string(option) + " no lleva valor, y se le dio '" +
         std::string(value) + "'";
}

std::string unknownOption(std::string_view command, std::string_view option) {
  return commandPrefix(command) + "la opción " + std::string(option) + " no existe (vea retefuente " +
         std::string(command) + " --help)";
}

// `given` is the count of arguments already received, which is also the index of the first one
// lacking: with BD, TABLA, ARCHIVO and given = 1, the message names TABLA. It must be smaller than
// names.size(), otherwise at() throws std::out_of_range.
std::string missingArgument(std::string_view command, const std::vector<std::string>& names, size_t given) {
  return commandPrefix(command) + "falta " + names.at(given) + " (uso: " + usage(command, names) + ")";
}

// Takes no index, unlike missingArgument, so it also works for a command without positional names;
// `word` is the surplus argument itself.
std::string unexpectedArgument(std::string_view command, const std::vector<std::string>& names, std::string_view word) {
  return commandPrefix(command) + "sobra '" + std::string(word) + "' (uso: " + usage(command, names) + ")";
}

// Takes the text as typed rather than a parsed number, so letters or a value too large for int64_t
// can be quoted back unchanged. With min 1 and max 500, "x" gives "'x' no es un número entero de 1
// a 500".
std::string notWholeNumber(std::string_view command, std::string_view option, std::string_view text, int64_t min,
                           int64_t max) {
  return commandPrefix(command) + std::string(option) + " '" + std::string(text) + "' no es un número entero de " +
         std::to_string(min) + " a " + std::to_string(max);
}

// The variant for an option with no upper limit to report: the wording says from 0 upwards.
std::string notNaturalNumber(std::string_view command, std::string_view option, std::string_view text) {
  return commandPrefix(command) + std::string(option) + " '" + std::string(text) +
         "' no es un número entero de 0 en adelante";
}

}  // namespace texts
