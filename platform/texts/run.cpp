/*
 * Builds the Spanish text of the run command from one table of options and a set of message
 * functions. runHelp walks the table from runOptions, passes each description through wrap and
 * closes with the exit statuses, so a row added to the table appears in the help by itself. The
 * message functions only put their arguments into a sentence: the checks, ranges and comparisons
 * they speak of belong to the caller. The option table and the two law texts it views are the only
 * state kept here between calls.
 */
#include "platform/texts/run.h"

#include "platform/texts/ley.h"

#include "host/utf8_text.h"
#include "platform/texts/command_line.h"
#include "platform/texts/texts.h"

namespace texts {

namespace {

// Opens the messages that can be shown as they stand. Fragments that read as part of another
// message, such as runProcedureFailed, leave it out.
std::string prefix() { return commandPrefix("run"); }

// The text in lines of at most `width` columns (characters), each indented
// by `indent`; words are never cut.
std::string wrap(std::string_view text, size_t indent, size_t width) {
  // Counts characters, not bytes: in UTF-8 "período" is 7 characters but 8 bytes, so size() would
  // break accented lines too early.
  const auto columns = host::utf8::characterCount;
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the space before the word. With indent 6 and width 92, a line of 80 characters
    // still takes a word of 5 (6 + 80 + 1 + 5 = 92) but not one of 6. An empty line skips the
    // test, so a word too wide for the room gets a line of its own and runs past the width, with
    // no blank line before it.
    if (!line.empty() && indent + columns(line) + 1 + columns(word) > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
    // Steps over one space. After the last word end is text.size(), so start passes the size and
    // the loop ends. Two spaces in a row give an empty word, which keeps the extra space inside
    // the line.
    start = end + 1;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still pending
  // here. An empty text leaves nothing pending and returns an empty string.
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

}  // namespace

// The help lists the rows in this order. The descriptions written here have no final period,
// because runHelp may continue them with the default. The ranges and lengths they mention are only
// words: a RunOption holds no limits, so a limit changed where it is checked has to be changed
// here too.
const std::vector<RunOption>& runOptions() {
  // The law's texts are built from its versions: kept for the table's views.
  static const std::string leySets = leyOptionSets(), leyDefault = leyOptionDefault();
  // RunOption holds string_views, which own no text. Literals last as long as the program; the two
  // law strings last because they are static, and they are declared first so that they exist when
  // the --ley row views them. A temporary std::string put straight into a row would leave a
  // dangling view.
  static const std::vector<RunOption> table = {
      {"--desde", "FECHA",
       "el primer día del período cuyos pagos se acumulan, como AAAA-MM-DD, por ejemplo 2013-12-01 (GLO:F_I)",
       "ninguna; sin las dos fechas el cálculo avisa que están mal definidas y no calcula"},
      {"--hasta", "FECHA", "el último día del período, como AAAA-MM-DD; no puede ser anterior a --desde (GLO:F_F)",
       "ninguna"},
      {"--ano", "AAAA",
       "el año cuyo valor de la UVT usa el cálculo, y el año del encabezado del reporte (SYF:ANO, GLO:ANO)",
       "el año de --hasta"},
      {"--mes", "MM", "el mes que muestra el encabezado del reporte, de 1 a 12 (GLO:MES)", "en blanco"},
      {"--periodo", "PP", "el período de pago que muestra el encabezado del reporte, de 0 a 99 (GLO:PRD)", "en blanco"},
      {"--concepto", "CÓDIGO",
       "el concepto de nómina de la tabla CPT cuyos parámetros de la política (tabla PARAMETROS) usa el cálculo",
       "el primer concepto de la tabla CPT"},
      {"--filtro", "SQL",
       "una condición que limita los empleados que se calculan, escrita en SQL sobre la tabla EMP, por ejemplo "
       "\"EMP.CENTRO_COSTO = '100'\" (GLO:FILTRADO)",
       "todos los empleados activos"},
      {"--empresa", "TEXTO", "el nombre de la empresa en el encabezado del reporte, hasta 100 caracteres (GLO:EMPRESA)",
       "en blanco"},
      {"--usuario", "TEXTO", "quién hace el cálculo, en el encabezado del reporte, hasta 30 caracteres (GLO:USUARIO)",
       "su nombre de usuario en el sistema"},
      {"--tipo-nomina", "T", "el tipo de nómina del encabezado del reporte, hasta 4 caracteres (GLO:TIPO_NOM)",
       "en blanco"},
      {"--clase-nomina", "C", "la clase de nómina del encabezado del reporte, hasta 4 caracteres (GLO:CLASE_NOM)",
       "en blanco"},
      {"--destino", "NOMBRE",
       "adónde va el reporte: Pantalla (solo la vista previa), Impresora (la vista previa, que se imprime si lo "
       "pide), Disco (al imprimir, la salida de la impresora queda en el archivo de --salida), Archivo (además el "
       "archivo de exportación .syt) o MetaFile (además las imágenes de página .wmf); Disco se escribe así, con "
       "mayúscula, los demás sin importar las mayúsculas (SYF:DESTINO)",
       "se pregunta en la terminal; sin terminal, Pantalla"},
      {"--salida", "RUTA", "nombre de los archivos de salida, sin extensión, hasta 60 caracteres (SYF:TMPFILE)",
       "retencion, en la carpeta actual"},
      {"--impresora", "NOMBRE",
       "la impresora en que se imprime el reporte, hasta 30 caracteres; cuando el servicio de impresión está "
       "funcionando, debe conocerla (lpstat -e la lista) (SYF:GENPRINT)",
       "la impresora predeterminada"},
      {"--copias", "N", "cuántas copias se imprimen, de 1 a 999 (SYF:NCOPIAS)", "1"},
      {"--fuente", "TIPO[,TAMAÑO[,COLOR[,ESTILO]]]",
       "la letra de todo el reporte: el tipo de letra, el tamaño en puntos, el color como #RRGGBB y el estilo, "
       "un número o palabras como negrita+cursiva (normal, negrita, cursiva, subrayado, tachado); por ejemplo "
       "Arial,8 (SYF:SLCFONT, SYF:TYPEFACE, SYF:FONTSIZE, SYF:FONTCOLOR, SYF:FONTSTYLE)",
       "la letra propia del reporte"},
      {"--horizontal", "", "el reporte en hoja horizontal (SYF:LANDSCAPE)", "en hoja vertical"},
      {"--cancelar", "", "cancela la ventana del destino: el cálculo no se hace y nada cambia", ""},
      {"--imprimir", "", "imprime el reporte después de la vista previa, sin preguntar",
       "no se imprime (en la terminal se pregunta)"},
      {"--no-imprimir", "", "no imprime el reporte, sin preguntar", ""},
      {"--sigue-mostrando", "si|no",
       "la respuesta a la pregunta \"Sigue Mostrando?\" que se hace después de cada empleado mientras se escribe "
       "la traza: si, sigue con la traza; no, la termina por el resto de la corrida",
       "si (en la terminal se pregunta, y la respuesta todos sigue sin volver a preguntar)"},
      {"--al-detener", "terminar|seguir",
       "la respuesta a un mensaje de parada: terminar termina la aplicación (lo que estaba completo se conserva), "
       "seguir continúa",
       "terminar (en la terminal se pregunta)"},
      {"--ley", "VERSIÓN", leySets, leyDefault},
      {"--borrador", "",
       "la corrida es un borrador: se hace como siempre (traza, reporte y archivos) pero no escribe "
       "los porcentajes ni los procedimientos (EMP) ni la variable del empleado (EMV); queda registrada para revisarla "
       "(retefuente revisar) y aplicarla (retefuente aprobar)",
       "una corrida directa"},
      {"--limite-filtro", "SEGUNDOS",
       "el tiempo que puede durar la selección de empleados (la consulta con --filtro): al cumplirlo la selección "
       "se detiene en el mensaje de parada y no se calcula ningún empleado; de 1 a 86400",
       "300 (cinco minutos)"},
  };
  return table;
}

// The opening promises that a question nobody can answer takes the reply shown below it, and that
// reply is the default printed with each option, so the list has to come after it. The fixed
// paragraphs are broken by hand; only the option texts go through wrap.
std::string runHelp() {
  std::string h =
      "Uso: retefuente run BD [opciones]\n"
      "\n"
      "Hace una vez el cálculo semestral de la retención en la fuente (el complemento SRFSM,\n"
      "libSRFSM.so, junto a la orden) sobre la base de datos de nómina BD, como lo llama la\n"
      "aplicación de nómina: las opciones dan los valores que la aplicación le pasa (entre\n"
      "paréntesis, el nombre de cada uno en la aplicación) y el cálculo hace sus preguntas con\n"
      "las ventanas de la terminal. Una pregunta que responde una opción no se hace; las demás se\n"
      "hacen en la terminal cuando la entrada y la salida de errores son una terminal, y si no,\n"
      "toman la respuesta que se indica abajo. En una terminal, la línea de avance muestra los\n"
      "empleados hechos de los seleccionados y el tiempo que falta, estimado por el ritmo que\n"
      "lleva el cálculo.\n"
      "\n"
      "Opciones (--nombre VALOR o --nombre=VALOR):\n";
  for (const RunOption& o : runOptions()) {
    // A switch has an empty value and gets no trailing space: --horizontal stands alone, while
    // --copias is followed by " N".
    h += "  " + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value)) + "\n";
    std::string what(o.what);
    // For --copias the text becomes "cuántas copias se imprimen, de 1 a 999 (SYF:NCOPIAS). Si no
    // se da: 1." A row with an empty default, such as --cancelar, keeps its description alone.
    if (!o.deflt.empty()) what += ". Si no se da: " + std::string(o.deflt) + ".";
    h += wrap(what, 6, 92);
  }
  // What Archivo, MetaFile and Disco produce is also told in the --destino row of runOptions, so a
  // change to the outputs touches both texts.
  h += "\n"
       "Salidas, con el nombre de --salida (SYF:TMPFILE): la vista previa del reporte, un PDF,\n"
       "SALIDA.pdf; con Archivo, el archivo de exportación SALIDA.syt; con MetaFile, las imágenes\n"
       "de página SALIDA001.wmf, SALIDA002.wmf, ... y su índice SALIDA.wsy; con Disco, al imprimir,\n"
       "la salida de la impresora en el archivo SALIDA mismo. Imprimir envía el PDF al servicio de\n"
       "impresión (lp). Los nuevos porcentajes de los empleados, la variable del empleado y la\n"
       "traza quedan en BD (la traza se lee con retefuente traza BD).\n"
       "\n"
       "Ejemplo, el cálculo de diciembre de 2014 de la empresa de demostración:\n"
       "  retefuente run empresa.db --desde 2013-12-01 --hasta 2014-11-30 --ano 2014 \\\n"
       "      --destino Archivo --salida salidas/retencion --no-imprimir\n"
       "\n";
  return h + exitStatuses();
}

// The sentence speaks of characters, so length has to be a count of characters and not the size()
// of a UTF-8 string. Both numbers are size_t and swapping them compiles: length comes first, then
// the width that fits. The views are copied into std::string because operator+ does not join the
// two types before C++26.
std::string runValueTooLong(std::string_view option, std::string_view value, size_t length, size_t width,
                            std::string_view global) {
  return prefix() + std::string(option) + " '" + std::string(value) + "' tiene " + std::to_string(length) +
         " caracteres, y caben hasta " + std::to_string(width) + " (" + std::string(global) + ")";
}

std::string runNotADate(std::string_view option, std::string_view text) {
  return prefix() + std::string(option) + " '" + std::string(text) +
         "' no es una fecha; escríbala como AAAA-MM-DD, por ejemplo 2014-06-30";
}

std::string runPeriodReversed(std::string_view desde, std::string_view hasta) {
  return prefix() + "--desde '" + std::string(desde) + "' es posterior a --hasta '" + std::string(hasta) +
         "': el período va de --desde a --hasta; dé primero el día más temprano";
}

// Both limits are shown as allowed values, so they are inclusive: --mes with 13, 1 and 12 reads
// "'13' no es un número de 1 a 12".
std::string runNotANumber(std::string_view option, std::string_view text, int min, int max) {
  return prefix() + std::string(option) + " '" + std::string(text) + "' no es un número de " + std::to_string(min) +
         " a " + std::to_string(max);
}

std::string runNotAYear(std::string_view text) {
  return prefix() + "--ano '" + std::string(text) + "' no es un año de cuatro cifras, como 2014";
}

std::string runConceptEmpty() { return prefix() + "--concepto necesita el código de un concepto de la tabla CPT"; }

std::string runFontStyle(std::string_view text) {
  return prefix() + "el estilo de --fuente '" + std::string(text) +
         "' no es un número (el grosor más las marcas) ni palabras como negrita+cursiva (normal, negrita, "
         "cursiva, subrayado, tachado)";
}

// The two hexadecimal forms order the bytes in opposite ways: #FF8000 and 0x0080FF are the same
// colour. 16777215 is 0xFFFFFF, the largest value three bytes hold.
std::string runFontColour(std::string_view text) {
  return prefix() + "el color de --fuente '" + std::string(text) +
         "' no es un color; escríbalo como #RRGGBB, 0xBBGGRR o un número decimal hasta 16777215";
}

std::string runFontForm(std::string_view text) {
  return prefix() + "--fuente '" + std::string(text) +
         "' no tiene la forma TIPO[,TAMAÑO[,COLOR[,ESTILO]]], como Arial,8";
}

// The list comes from destinationNames(), but the note on Disco is written by hand, here and in
// the --destino row, and the two have to agree.
std::string runUnknownDestination(std::string_view text) {
  return prefix() + "--destino '" + std::string(text) + "' no es un destino; los destinos son " + destinationNames() +
         " (Disco se escribe así, con mayúscula; los demás sin importar las mayúsculas)";
}

std::string runOutputForm(std::string_view path) {
  return prefix() + "--salida '" + std::string(path) +
         "' debe ser el nombre de un archivo sin extensión (no una carpeta, sin espacio al final), como "
         "salidas/retencion";
}

// Unlike the other refusals of --salida it does not quote the path, whose line break would split
// the message in two.
std::string runOutputLineBreak() {
  return prefix() +
         "--salida no puede tener un salto de línea: el índice de las imágenes de página lista los "
         "nombres de archivo uno por línea";
}

std::string runOutputFolderMissing(std::string_view path, std::string_view folder) {
  return prefix() + "--salida '" + std::string(path) + "': la carpeta " + std::string(folder) + " no existe";
}

std::string runPrinterEmpty() { return prefix() + "--impresora necesita el nombre de una impresora"; }

// The parentheses keep the choice to the last part of the sentence, since + binds tighter than ?:.
// An empty list gets its own wording instead of "conoce" with nothing after it.
std::string runUnknownPrinter(std::string_view printer, const std::vector<std::string>& known) {
  return prefix() + "--impresora '" + std::string(printer) + "': el servicio de impresión no conoce esa impresora; " +
         (known.empty() ? std::string("no conoce ninguna") : "conoce " + listed(known)) + " (lpstat -e)";
}

std::string runPrintContradiction() { return prefix() + "--imprimir y --no-imprimir se contradicen; dé solo una"; }

std::string runSigueMostrandoAnswer(std::string_view text) {
  return prefix() + "--sigue-mostrando '" + std::string(text) + "' no es si ni no";
}

std::string runAlDetenerAnswer(std::string_view text) {
  return prefix() + "--al-detener '" + std::string(text) + "' no es terminar ni seguir";
}

// The 64-bit counterpart of runNotANumber, for times: --limite-filtro with 0, 1 and 86400 ends in
// "no es un número entero de segundos de 1 a 86400".
std::string runNotSeconds(std::string_view what, std::string_view text, int64_t min, int64_t max) {
  return prefix() + std::string(what) + " '" + std::string(text) + "' no es un número entero de segundos de " +
         std::to_string(min) + " a " + std::to_string(max);
}

std::string runAddOnNotLoaded(std::string_view path, std::string_view why) {
  return prefix() + "no se pudo cargar el complemento " + std::string(path) + ": " + std::string(why);
}

std::string runAddOnWithoutProcedure(std::string_view path) {
  return prefix() + "el complemento " + std::string(path) + " no tiene el procedimiento SRFSM";
}

// C++ can throw a value of any type, and one not derived from std::exception has no what() to
// quote. The phrase fits as the argument of runProcedureFailed, after its colon.
std::string runUnknownException() { return "una excepción desconocida"; }

// Adds the prefix to a problem that has none. A text that already starts with prefix() would show
// it twice.
std::string runProblem(std::string_view problem) { return prefix() + std::string(problem); }

// Returned without the prefix, as runProcedureFailed is, so that runProblem can put it in front.
std::string runWorkNotSaved(std::string_view why) {
  return "el trabajo de la corrida no se pudo guardar: " + std::string(why);
}

std::string runProcedureFailed(std::string_view what) { return "el procedimiento SRFSM falló: " + std::string(what); }

std::string runApplicationEnded() { return prefix() + "la aplicación se terminó en un mensaje de parada"; }

// Points to "la lista de arriba", so it makes sense only after the lines of runProblem have been
// printed.
std::string runNotAllStored(std::string_view database) {
  return prefix() + "la corrida no guardó en " + std::string(database) + " todo lo que debía (vea la lista de arriba)";
}

}  // namespace texts
