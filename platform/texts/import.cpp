/*
 * Words the help, the success line and the refusals of a CSV import. Messages about a place in the
 * file start with the local helper at, which gives the file and line; those about the whole file
 * or the database leave the line out. Problems in the CSV text itself take two steps: a function
 * such as csvQuoteNeverClosed returns the bare reason, and csvRefusal puts the place before it.
 * The row and column messages are complete sentences already and must not be passed through
 * csvRefusal, or the place would appear twice.
 */
#include "platform/texts/import.h"

#include "platform/texts/command_line.h"

namespace texts {

namespace {

// Common start of the messages that point to a line. It ends without punctuation because callers
// go on either with ": " or with ", columna ".
std::string at(std::string_view file, int64_t line) {
  return "retefuente: " + std::string(file) + " línea " + std::to_string(line);
}

}  // namespace

// The text makes promises about the import: one transaction, nothing loaded after a bad line,
// empty cells stored as '' or NULL by column type. A change in that behaviour has to be made here
// too. The doubled quotes are part of the CSV example; only the backslashes belong to C++.
std::string importHelp() {
  return "Uso: retefuente import BD TABLA ARCHIVO\n"
         "\n"
         "Carga el archivo CSV ARCHIVO en la tabla TABLA de la base de datos de nómina BD, en una sola\n"
         "transacción. La primera línea nombra las columnas (las de la tabla que se quieran, en\n"
         "cualquier orden, con mayúsculas o minúsculas); cada línea que sigue es una fila. Los campos\n"
         "van separados por comas y pueden ir entre comillas como dice RFC 4180 (\"a, b\", \"dijo\n"
         "\"\"hola\"\"\", saltos de línea dentro de las comillas); las líneas que empiezan con # antes\n"
         "de la primera son comentarios. Una celda vacía es '' en una columna de texto (TEXT) y NULL\n"
         "en una columna REAL, INTEGER o DATE; los números se escriben con punto antes de los\n"
         "decimales y sin separador de miles, las fechas como AAAA-MM-DD. El archivo debe estar en\n"
         "UTF-8.\n"
         "\n"
         "Un archivo con cualquier línea mala no carga nada; el mensaje nombra el archivo, la línea,\n"
         "la columna y el valor. Un archivo grande en una tabla vacía (la primera carga de\n"
         "MOVIMIENTOS) se carga sin los índices de la tabla, que se arman una vez al final.\n"
         "\n" +
         exitStatuses();
}

std::string importDone(int64_t rows, std::string_view file, std::string_view table) {
  return "retefuente import: " + std::to_string(rows) + (rows == 1 ? " fila de " : " filas de ") + std::string(file) +
         " cargada" + (rows == 1 ? "" : "s") + " en " + std::string(table);
}

std::string csvRefusal(std::string_view file, int64_t line, int64_t column, std::string_view what) {
  return at(file, line) + (column > 0 ? ", columna " + std::to_string(column) : std::string()) + ": " +
         std::string(what);
}

// This and the other reasons below carry no file name or line, since csvRefusal adds them.
std::string csvQuoteNeverClosed() { return "un campo entre comillas nunca se cierra"; }
std::string csvTextAfterQuote() { return "hay texto después de la comilla que cierra un campo"; }
std::string csvQuoteInsideField() { return "una comilla dentro de un campo que no empieza con comilla"; }

// The count only picks singular or plural and is not compared with bytes, so the caller must keep
// the two in agreement: "0xC3 0x28" goes with 2 and gives "los bytes 0xC3 0x28 no son".
std::string csvNotUtf8(std::string_view bytes, int count) {
  return std::string(count == 1 ? "el byte " : "los bytes ") + std::string(bytes) +
         (count == 1 ? " no es" : " no son") + " un carácter UTF-8 (el archivo debe estar en UTF-8)";
}

std::string csvByteOrderMark() {
  return "una marca de orden de bytes (U+FEFF), que solo puede ir al comienzo del archivo";
}

std::string csvNulByte() { return "un byte nulo (0x00), que un archivo de texto no lleva"; }

// The limit is printed as passed, so the message stays right when the reader's limit changes.
std::string csvLineTooLong(size_t limit) {
  return "una línea de más de " + std::to_string(limit) +
         " bytes (el límite de una línea, con los saltos de línea de sus campos entre comillas)";
}

std::string csvFieldTooLong(size_t limit) {
  return "un campo de más de " + std::to_string(limit) + " bytes (el límite de un campo)";
}

std::string csvCannotRead(std::string_view file, std::string_view why) {
  return "retefuente: no se puede leer " + std::string(file) + ": " + std::string(why);
}

std::string csvIsFolder(std::string_view path) {
  return "retefuente: " + std::string(path) + " es una carpeta, no un archivo CSV";
}

// For a database error that belongs to no particular row. importRowRefused is the one that can
// point to a line.
std::string importDatabaseError(std::string_view why) {
  return "retefuente: error de la base de datos (SQLite: " + std::string(why) + ")";
}

std::string importNoTable(std::string_view table, std::string_view known) {
  return "retefuente: la base de datos de nómina no tiene la tabla '" + std::string(table) +
         "' (sus tablas: " + std::string(known) + ")";
}

std::string importEmptyFile(std::string_view file) {
  return "retefuente: " + std::string(file) + " está vacío; su primera línea debe nombrar las columnas";
}

// The column is given by its position, as there is no name to quote.
std::string importHeaderUnnamed(std::string_view file, int64_t line, size_t column) {
  return at(file, line) + ": la columna " + std::to_string(column) + " del encabezado no tiene nombre";
}

std::string importNamedTwice(std::string_view file, int64_t line, std::string_view name) {
  return at(file, line) + ": la columna " + std::string(name) + " está dos veces";
}

std::string importNoColumn(std::string_view file, int64_t line, std::string_view table, std::string_view name,
                           std::string_view columns) {
  return at(file, line) + ": la tabla " + std::string(table) + " no tiene la columna " + std::string(name) +
         " (sus columnas: " + std::string(columns) + ")";
}

// No line is named, because the complaint is about the header as a whole and not about one of its
// columns.
std::string importNoColumnNamed(std::string_view file, std::string_view table) {
  return "retefuente: " + std::string(file) + ": el encabezado no nombra ninguna columna de la tabla " +
         std::string(table);
}

// The noun follows the row's own count: 1 against a header of 5 reads "tiene 1 campo, pero el
// encabezado tiene 5".
std::string importFieldCount(std::string_view file, int64_t line, size_t fields, size_t header) {
  return at(file, line) + ": tiene " + std::to_string(fields) + (fields == 1 ? " campo" : " campos") +
         ", pero el encabezado tiene " + std::to_string(header);
}

std::string importNotA(std::string_view file, int64_t line, std::string_view column, std::string_view cell,
                       CellKind kind) {
  // Stays empty unless a case fills it, and the sentence would then stop after "no es". The switch
  // has no default, so compilers that check enum switches can warn when a new CellKind has no
  // case.
  std::string expected;
  switch (kind) {
    case CellKind::Number:
      expected = "un número (con punto antes de los decimales, sin separador de miles)";
      break;
    case CellKind::WholeNumber:
      expected = "un número entero";
      break;
    case CellKind::Date:
      expected = "una fecha AAAA-MM-DD";
      break;
  }
  // The cell is quoted as received, so spaces or an empty value can be seen: an empty date cell
  // would read '' between the quotes.
  return at(file, line) + ", columna " + std::string(column) + ": '" + std::string(cell) + "' no es " + expected;
}

std::string importRowRefused(std::string_view file, int64_t line, std::string_view table, std::string_view why) {
  return at(file, line) + ": la tabla " + std::string(table) + " rechaza la fila (SQLite: " + std::string(why) + ")";
}

}  // namespace texts
