/*
 * Builds the Spanish messages about a database on a server and those of the copiar command. The
 * functions hold no state and touch no database: the caller passes the name, the reason and the
 * counts, and each result is a finished string. The server messages carry no command name, while
 * the results and refusals of copiar start with it. Several of them state that nothing was changed
 * or copied, which is true only if the caller has undone its work before showing them.
 */
#include "platform/texts/servidor.h"

#include "platform/texts/command_line.h"

namespace texts {

std::string serverCannotConnect(std::string_view name, std::string_view why) {
  return "no se pudo conectar con la base de datos " + std::string(name) + ": " + std::string(why);
}

std::string serverConnectionLost(std::string_view name, std::string_view why) {
  return "se perdió la conexión con la base de datos " + std::string(name) + ": " + std::string(why);
}

std::string serverRefused(std::string_view name, std::string_view why) {
  return "el servidor de la base de datos " + std::string(name) + " respondió: " + std::string(why);
}

std::string serverNotConnected() { return "no hay conexión abierta con el servidor de la base de datos"; }

// "No se cambió nada" covers the whole set of tables, so it holds only when those created before
// the failure were rolled back too; PostgreSQL allows that for CREATE TABLE inside a transaction.
std::string serverTablesNotCreated(std::string_view name, std::string_view why) {
  return "no se pudieron crear las tablas de la nómina en " + std::string(name) +
         "; no se cambió nada: " + std::string(why);
}

// tables arrives already joined into one text and is placed in the brackets unchanged. The advice
// matters to whoever edits it: --forzar deletes the existing tables with their data.
std::string serverHasPayrollTables(std::string_view name, std::string_view tables) {
  return "la base de datos " + std::string(name) + " ya tiene tablas de la nómina (" + std::string(tables) +
         "); use --forzar para borrarlas y crearlas de nuevo";
}

std::string serverNotPayroll(std::string_view name, std::string_view why) {
  return "la base de datos " + std::string(name) + " no es una base de nómina: " + std::string(why);
}

std::string verifyFilesAreTheServers() {
  return "el estado de los archivos de la base lo cuida el servidor PostgreSQL (pg_amcheck, sumas de "
         "verificación de los datos): retefuente verificar no lo revisa";
}

// The adjacent literals become one before the + is applied, so the single + joins them to the
// string of exitStatuses(). The all-or-nothing promise here is the one that copyValueRefused and
// copyRowRefused repeat.
std::string copyHelp() {
  return "Uso: retefuente copiar ORIGEN DESTINO\n"
         "\n"
         "Copia toda la empresa de la base ORIGEN a la base DESTINO: cada tabla de la nómina, la\n"
         "traza y el registro de las corridas, fila por fila y en su orden. Cada base es un archivo\n"
         "SQLite o una base en un servidor PostgreSQL (postgresql://...). DESTINO debe existir, con\n"
         "sus tablas (retefuente init) y sin datos de empresa: solo los datos de referencia (ESSO,\n"
         "TIM), que la copia reemplaza por los de ORIGEN.\n"
         "\n"
         "Todo o nada: un valor que DESTINO no puede guardar (un texto en una columna de números, una\n"
         "fecha que no existe) se rechaza nombrando la tabla, la fila y la columna, y DESTINO queda\n"
         "como estaba.\n"
         "\n" +
         exitStatuses();
}

std::string copySameDatabase() { return "retefuente copiar: ORIGEN y DESTINO son la misma base de datos"; }

// By the help, ESSO and TIM may hold data beforehand because the copy replaces them, so they are
// no reason for this refusal.
std::string copyDestinationHasData(std::string_view name, std::string_view tables) {
  return "retefuente copiar: la base de destino " + std::string(name) + " ya tiene datos de empresa (" +
         std::string(tables) + "); copie a una base recién creada con retefuente init";
}

// For a value that can be pinned to one column; copyRowRefused serves when only the row is known.
// The row number is printed as given, so the caller decides where counting starts.
std::string copyValueRefused(std::string_view table, int64_t row, std::string_view column, std::string_view value,
                             std::string_view why) {
  return "retefuente copiar: la fila " + std::to_string(row) + " de " + std::string(table) + ", columna " +
         std::string(column) + ", tiene '" + std::string(value) + "', que la base de destino no puede guardar (" +
         std::string(why) + "); no se copió nada";
}

std::string copyRowRefused(std::string_view table, int64_t row, std::string_view why) {
  return "retefuente copiar: la base de destino rechazó la fila " + std::to_string(row) + " de " + std::string(table) +
         ": " + std::string(why) + "; no se copió nada";
}

// tables and rows have the same type and the sentence shows them in the opposite order, so a swap
// compiles unnoticed: tables 20 and rows 1500 read "1500 filas de 20 tablas".
std::string copyDone(std::string_view origin, std::string_view destination, int64_t tables, int64_t rows) {
  return "retefuente copiar: se copiaron " + std::to_string(rows) + " filas de " + std::to_string(tables) +
         " tablas de " + std::string(origin) + " a " + std::string(destination);
}

}  // namespace texts
