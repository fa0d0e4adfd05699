/*
 * Words the import messages for CSV files whose separator, decimal mark, date form and encoding
 * can vary, and for loads that add, replace or update rows. As the bytes are read, a short reason
 * is joined to its place by csvRefusal; once cells and rows are known, the messages build the
 * whole sentence through at or cellAt. Many refusals also name the option that could cure the
 * problem. Errors in the options and the closing totals start with commandPrefix("import"), while
 * messages about the file or the database use commandPrefix with an empty argument.
 */
#include "platform/texts/import_dialects.h"

#include "platform/texts/texts.h"

namespace texts {

namespace {

std::string at(std::string_view file, int64_t line) {
  return commandPrefix("") + std::string(file) + " línea " + std::to_string(line);
}

// Extends at with the column name and the quoted cell, so the number and date refusals share one
// beginning and add just what was expected.
std::string cellAt(std::string_view file, int64_t line, std::string_view column, std::string_view cell) {
  return at(file, line) + ", columna " + std::string(column) + ": '" + std::string(cell) + "'";
}

}  // namespace

std::string csvRefusal(std::string_view file, int64_t line, int64_t column, std::string_view what) {
  return at(file, line) + (column > 0 ? ", columna " + std::to_string(column) : std::string()) + ": " +
         std::string(what);
}

// Says that inner quotes are doubled because a single quote inside a quoted field closes it early,
// and the reader then runs on in the wrong state. The next two reasons repeat the rule, as the
// same slip can show up in each of these ways.
std::string csvQuoteNeverClosed() {
  return "un campo entre comillas que no se cierra (cada comilla de adentro va doble: \"\")";
}
std::string csvTextAfterClosingQuote() {
  return "texto después de las comillas que cierran un campo (cada comilla de adentro va doble: \"\")";
}
std::string csvQuoteInsideField() {
  return "una comilla dentro de un campo que no empieza con comillas (ponga el campo entre comillas y doble la de "
         "adentro: \"\")";
}
std::string csvNulByte() { return "un byte nulo (0x00), que un archivo de texto no lleva"; }

// The count chooses "el byte ... no es" or "los bytes ... no son" and has to match the bytes
// listed. The advice names windows-1252 because spreadsheets on Windows often save accented
// letters in it as single bytes, which do not form valid UTF-8.
std::string csvNotUtf8(std::string_view bytes, int count) {
  return std::string(count == 1 ? "el byte " : "los bytes ") + std::string(bytes) +
         (count == 1 ? " no es" : " no son") +
         " un carácter UTF-8 (el archivo debe estar en UTF-8; si lo guardó una hoja de cálculo de Windows, dé "
         "--codificacion windows-1252)";
}

std::string csvByteOrderMarkInside() {
  return "una marca de orden de bytes (U+FEFF), que solo puede ir al comienzo del archivo";
}
std::string csvLineTooLong(size_t limit) {
  return "una línea de más de " + std::to_string(limit) +
         " bytes (el límite de una línea, con los saltos de línea de sus campos entre comillas)";
}
std::string csvFieldTooLong(size_t limit) {
  return "un campo de más de " + std::to_string(limit) + " bytes (el límite de un campo)";
}
// Counterpart of csvNotUtf8 for an encoding chosen by the user, so it asks to check that choice
// instead of proposing another.
std::string csvNotOfEncoding(std::string_view bytes, int count, std::string_view encoding) {
  return std::string(count == 1 ? "el byte " : "los bytes ") + std::string(bytes) +
         (count == 1 ? " no es" : " no son") + " un carácter de " + std::string(encoding) +
         " (revise la codificación del archivo, --codificacion)";
}
// For input that stops partway through a multi-byte character, such as UTF-16 text with an odd
// number of bytes. No bytes are listed, because the character is incomplete.
std::string csvEndsInsideCharacter(std::string_view encoding) {
  return "el archivo termina en medio de un carácter de " + std::string(encoding) +
         " (revise la codificación del archivo, --codificacion)";
}

std::string csvCannotRead(std::string_view file, std::string_view why) {
  return commandPrefix("") + "no se puede leer " + std::string(file) + ": " + std::string(why);
}
std::string csvIsFolder(std::string_view file) {
  return commandPrefix("") + std::string(file) + " es una carpeta, no un archivo CSV";
}
std::string csvEmpty(std::string_view file) {
  return commandPrefix("") + std::string(file) + " está vacío; su primera línea debe nombrar las columnas";
}

std::string importNoTable(std::string_view table, std::string_view known) {
  return commandPrefix("") + "la base de datos de nómina no tiene la tabla '" + std::string(table) +
         "' (las tablas son: " + std::string(known) + ")";
}
// Uses the position, since an unnamed column has nothing else to identify it.
std::string importHeaderColumnWithoutName(std::string_view file, int64_t line, size_t column) {
  return at(file, line) + ": la columna " + std::to_string(column) + " del encabezado no tiene nombre";
}
std::string importHeaderColumnTwice(std::string_view file, int64_t line, std::string_view column) {
  return at(file, line) + ": la columna " + std::string(column) + " está dos veces en el encabezado";
}
// The hint about the separator covers a header split with the wrong mark: "A;B;C" read with commas
// is a single column called "A;B;C", which the table does not have.
std::string importNoSuchColumn(std::string_view file, int64_t line, std::string_view table, std::string_view column,
                               std::string_view columns) {
  return at(file, line) + ": la tabla " + std::string(table) + " no tiene la columna " + std::string(column) +
         " (sus columnas son: " + std::string(columns) +
         "; si el encabezado entero es una sola columna, dé el separador con --separador)";
}
std::string importNoColumnOfTable(std::string_view file, std::string_view table) {
  return commandPrefix("") + std::string(file) + ": el encabezado no nombra ninguna columna de la tabla " +
         std::string(table);
}
// The noun agrees with the row's count, not the header's: "1 campo, pero el encabezado tiene 4".
std::string importFieldCount(std::string_view file, int64_t line, size_t fields, size_t header) {
  return at(file, line) + ": " + std::to_string(fields) + (fields == 1 ? " campo" : " campos") +
         ", pero el encabezado tiene " + std::to_string(header);
}

// The decimal argument is the mark the file is being read with, not one found in the cell. With
// ',' the cell 1750905.50 is refused with the comma form as the example and "--decimal ." as the
// way out; any other mark gets the opposite text.
std::string importNotANumber(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                             char decimal) {
  if (decimal == ',')
    return cellAt(file, line, column, cell) +
           " no es un número (con coma decimal, sin puntos ni separador de miles: 1750905,50; si el archivo usa "
           "punto decimal, dé --decimal .)";
  return cellAt(file, line, column, cell) +
         " no es un número (con punto decimal, sin separador de miles: 1750905.50; si el archivo usa coma decimal, "
         "dé --decimal ,)";
}
std::string importNotAWholeNumber(std::string_view file, int64_t line, std::string_view column, std::string_view cell) {
  return cellAt(file, line, column, cell) + " no es un número entero";
}
// The accepted forms come from the caller as text that must read well after "no es una fecha",
// because they depend on the date option in use.
std::string importNotADate(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                           std::string_view dates) {
  return cellAt(file, line, column, cell) + " no es una fecha " + std::string(dates);
}
std::string importRowRefused(std::string_view file, int64_t line, std::string_view table, std::string_view why) {
  return at(file, line) + ": la tabla " + std::string(table) + " no acepta la fila: " + std::string(why);
}
std::string importDuplicateKey(std::string_view file, int64_t line, std::string_view table, std::string_view key,
                               int64_t earlierLine) {
  if (earlierLine > 0)
    return at(file, line) + ": la clave " + std::string(key) + " ya está en la línea " + std::to_string(earlierLine) +
           " del archivo (cada fila de " + std::string(table) + " tiene su propia clave)";
  return at(file, line) + ": la tabla " + std::string(table) + " ya tiene una fila con la clave " + std::string(key) +
         " (para cambiar las filas que ya están dé --actualizar; para cargar la tabla de nuevo, --reemplazar)";
}
// Without the key columns in the header there is nothing to look a row up by, so the message lists
// them all. It names no line, as the header as a whole falls short.
std::string importUpdateNeedsKeyColumns(std::string_view table, std::string_view keyColumns) {
  return commandPrefix("import") + "--actualizar busca cada fila por su clave: el encabezado debe nombrar " +
         std::string(keyColumns) + " de la tabla " + std::string(table);
}
// Differs from the message above in that no header could help: the table has no key, which leaves
// replacing it whole.
std::string importUpdateWithoutKey(std::string_view table) {
  return commandPrefix("import") + "la tabla " + std::string(table) +
         " no tiene clave, así que --actualizar no puede saber qué fila cambia: cárguela entera con --reemplazar";
}
// The flag picks the remedy. When the table already holds its row the answer is --reemplazar;
// otherwise the file itself has too many rows and must be cut to one.
std::string importSingleRowTable(std::string_view file, int64_t line, std::string_view table, bool tableHoldsOne) {
  return at(file, line) + ": la tabla " + std::string(table) +
         " guarda una sola fila (la corrida lee solo la primera)" +
         (tableHoldsOne ? " y ya la tiene: para cambiarla dé --reemplazar" : ": deje una sola fila en el archivo");
}
std::string importDatabaseError(std::string_view why) {
  return commandPrefix("") + "error de la base de datos: " + std::string(why);
}

// The accepted values here and in the next three messages are fixed text. Accepting a new
// separator, mark, date form or encoding means changing both the matching message and importHelp.
std::string importBadSeparator(std::string_view given) {
  return commandPrefix("import") + "--separador '" + std::string(given) +
         "' no es un separador: dé , (coma), ; (punto y coma) o tab (tabulador)";
}
std::string importBadDecimal(std::string_view given) {
  return commandPrefix("import") + "--decimal '" + std::string(given) +
         "' no es una marca decimal: dé , (coma) o . (punto)";
}
std::string importBadDateForm(std::string_view given) {
  return commandPrefix("import") + "--formato-fecha '" + std::string(given) +
         "' no es un formato de fecha: dé AAAA-MM-DD (2026-05-31) o DD/MM/AAAA (31/05/2026)";
}
std::string importBadEncoding(std::string_view given) {
  return commandPrefix("import") + "--codificacion '" + std::string(given) +
         "' no es una codificación conocida: dé utf-8, windows-1252, iso-8859-1, iso-8859-15 o utf-16";
}
std::string importModesContradict() {
  return commandPrefix("import") + "--reemplazar y --actualizar se contradicen; dé uno de los dos";
}

std::string importAdded(std::string_view file, std::string_view table, int64_t rows) {
  return commandPrefix("import") + std::string(file) + ": " + std::to_string(rows) +
         (rows == 1 ? " fila agregada" : " filas agregadas") + " a " + std::string(table);
}
// Two counts with their own wording: rows are those loaded and removed those they replaced. With 5
// and 1 it ends "5 filas cargadas en T, en lugar de su fila anterior"; with 5 and 12 it ends "sus
// 12 filas anteriores".
std::string importReplaced(std::string_view file, std::string_view table, int64_t rows, int64_t removed) {
  return commandPrefix("import") + std::string(file) + ": " + std::to_string(rows) +
         (rows == 1 ? " fila cargada" : " filas cargadas") + " en " + std::string(table) + ", en lugar de " +
         (removed == 1 ? std::string("su fila anterior") : "sus " + std::to_string(removed) + " filas anteriores");
}
// Each count has its own ending, and the second leaves out the noun because it still refers to
// "fila": 1 and 0 give "1 fila actualizada y 0 agregadas en T".
std::string importUpdated(std::string_view file, std::string_view table, int64_t updated, int64_t added) {
  return commandPrefix("import") + std::string(file) + ": " + std::to_string(updated) +
         (updated == 1 ? " fila actualizada" : " filas actualizadas") + " y " + std::to_string(added) +
         (added == 1 ? " agregada" : " agregadas") + " en " + std::string(table);
}
// Reports the form in which the file was read. For ';', ',' and windows-1252 it gives "(separador
// punto y coma, decimales con coma, codificación windows-1252)"; an empty encoding leaves that
// part out. markName is defined further down, so the header has to declare it.
std::string importReadAs(char separator, char decimal, std::string_view encoding) {
  std::string out = "(separador " + markName(separator) + ", decimales con " + markName(decimal);
  if (!encoding.empty()) out += ", codificación " + std::string(encoding);
  return out + ")";
}

// Spells out marks that are hard to see or easily confused inside a sentence, above all the tab.
std::string markName(char mark) {
  switch (mark) {
    case ',':
      return "coma";
    case ';':
      return "punto y coma";
    case '\t':
      return "tabulador";
    case '.':
      return "punto";
    default:
      // A mark without a name is shown as itself. The count comes first in this constructor;
      // swapped arguments would still compile and give a different string.
      return std::string(1, mark);
  }
}

// Defaults are described here but decided elsewhere: the first separator found in the header, the
// decimal comma when the separator is not a comma, either date form, UTF-8. A changed default
// needs this text changed as well. In the example "\"dijo \"\"hola\"\"\"" the backslashes are C++
// escapes, and the user sees just the doubled CSV quotes.
std::string importHelp() {
  return "Uso: retefuente import DB TABLA ARCHIVO [--separador S] [--decimal D] [--formato-fecha F]\n"
         "                         [--codificacion C] [--reemplazar | --actualizar]\n"
         "\n"
         "Carga el archivo CSV ARCHIVO en la tabla TABLA de la base de datos de nómina DB, en una sola\n"
         "transacción: un archivo con cualquier línea mala no carga nada, y el mensaje nombra el archivo, la\n"
         "línea, la columna y el valor. La primera línea nombra las columnas (las de la tabla que quiera, en\n"
         "cualquier orden, con mayúsculas o minúsculas); cada línea siguiente es una fila. Los campos pueden\n"
         "ir entre comillas (\"a, b\", \"dijo \"\"hola\"\"\", saltos de línea adentro); las líneas que empiezan\n"
         "con # antes del encabezado son comentarios. Una celda vacía es '' en una columna de texto y NULL en\n"
         "una de número o de fecha. docs/datos.md explica cada tabla y cada columna.\n"
         "\n"
         "Lo que escribe una hoja de cálculo se lee como lo escribe:\n"
         "  --separador S      , (coma), ; (punto y coma) o tab (tabulador). Por omisión, el primero de\n"
         "                     ellos que aparece en el encabezado\n"
         "  --decimal D        , o . (la marca de los decimales de los números). Por omisión, la coma cuando\n"
         "                     el separador no es la coma, y el punto cuando lo es; los números van sin\n"
         "                     separador de miles (1750905,50)\n"
         "  --formato-fecha F  AAAA-MM-DD o DD/MM/AAAA. Por omisión se acepta cualquiera de los dos\n"
         "                     (2026-05-31, 31/05/2026); las fechas se guardan como AAAA-MM-DD\n"
         "  --codificacion C   la codificación del archivo: utf-8 (por omisión), windows-1252 (Excel en\n"
         "                     Windows), iso-8859-1, iso-8859-15 o utf-16 (\"texto Unicode\" de Excel). El\n"
         "                     texto se convierte a UTF-8 al leerlo; un archivo que no está en UTF-8 y no lo\n"
         "                     dice se rechaza con la línea y la columna del primer carácter malo, de modo que\n"
         "                     la base de datos nunca guarda texto dañado\n"
         "\n"
         "Las filas del archivo, por omisión, se agregan a la tabla: una clave que ya está en la tabla, o dos\n"
         "veces en el archivo, se rechaza nombrando su línea. Además:\n"
         "  --reemplazar       las filas de la tabla se reemplazan por las del archivo (en la misma\n"
         "                     transacción: si el archivo se rechaza, la tabla queda como estaba)\n"
         "  --actualizar       cada fila se busca por la clave de la tabla: la que está se actualiza en las\n"
         "                     columnas que nombra el archivo, la que no está se agrega (el encabezado debe\n"
         "                     nombrar la clave; las tablas sin clave se cargan con --reemplazar)\n"
         "PRF y VSY guardan una sola fila (la corrida lee solo la primera): cámbiela con --reemplazar.\n"
         "\n"
         "Un archivo grande en una tabla vacía (la primera carga de MOVIMIENTOS) se carga sin los índices de\n"
         "la tabla, que se construyen una vez al final.\n"
         "\n";
}

}  // namespace texts
