/*
 * Words why a filter on employees is refused, and what fails when the selection runs on a
 * PostgreSQL server. The refusals go from the filter's own text (semicolons, brackets, no
 * condition) to what the server's reading of the query shows: writes, row locks, functions and
 * relations that are not allowed. Messages about the connection and the columns take a place, in
 * the form that serverPlace builds. All of them only format their arguments; the decision to
 * refuse is made by the caller.
 */
#include "platform/texts/pg_seleccion.h"

namespace texts {
namespace {

// Begins with its own semicolon, so it is attached directly to a finished clause.
const char* const kOneCondition = "; el filtro es una sola condición, que solo restringe la selección de empleados";

std::string s(std::string_view v) { return std::string(v); }
// The position is printed as received, with no shift between counting from 0 and from 1.
std::string at(size_t character) { return "en el carácter " + std::to_string(character); }

// The codes are those of relkind in PostgreSQL's pg_class, where case matters: "i" is an index and
// "I" a partitioned one, told alike here. A code without words of its own is shown as its letter.
std::string relationKind(std::string_view kind) {
  if (kind == "S") return "una secuencia";
  if (kind == "f") return "una tabla foránea, de otro servidor";
  if (kind == "i" || kind == "I") return "un índice";
  if (kind == "t") return "una tabla interna del servidor (TOAST)";
  if (kind == "c") return "un tipo compuesto";
  return "de clase '" + s(kind) + "'";
}

// What `detail` holds depends on the reason: the schema for OutsideCatalog, the relkind code for
// NotATable. The other reasons do not use it. Each clause continues "el filtro ...", so it starts
// with a verb.
std::string refusedOne(const ServerRefused& r) {
  switch (r.why) {
    case ServerRefusal::Volatile:
      return "llama a la función " + r.name +
             ", que es volátil (puede escribir, esperar o cambiar el estado del servidor)";
    case ServerRefusal::OutsideCatalog:
      return "llama a la función " + r.name + ", que no es del servidor sino del esquema " + r.detail +
             " (no se sabe lo que hace)";
    case ServerRefusal::AssignsTransaction:
      return "llama a la función " + r.name + ", que le asigna un número a la transacción";
    case ServerRefusal::RunsQueries:
      return "llama a la función " + r.name + ", que ejecuta otra consulta";
    case ServerRefusal::NotATable:
      return "lee " + r.name + ", que no es una tabla ni una vista sino " + relationKind(r.detail);
    case ServerRefusal::Domain:
      return "convierte un valor al dominio " + r.name +
             ", cuyas condiciones (CHECK) el servidor evalúa al ejecutar la consulta sin que se puedan revisar antes";
  }
  return {};
}

}  // namespace

std::string serverFilterAfterSemicolon(size_t character) {
  return "consulta rechazada: el filtro sigue después del punto y coma " + at(character) +
         "; el filtro es una sola condición, sin otra instrucción";
}

std::string serverFilterClosesBracket(size_t character) {
  return "consulta rechazada: el filtro cierra " + at(character) + " un paréntesis que no abrió" + kOneCondition;
}

std::string serverFilterLeavesBracketOpen(size_t character) {
  return "consulta rechazada: el filtro deja sin cerrar el paréntesis que abre " + at(character);
}

std::string serverFilterNoCondition() { return "consulta rechazada: el filtro no tiene ninguna condición"; }

std::string serverFilterNotSent() { return "no fue enviada al servidor"; }

std::string serverQueryCompound() {
  // The constant is a plain pointer, and two pointers cannot be added, so it is made a std::string
  // before the +.
  return "consulta rechazada: el filtro une otra consulta a la de empleados (UNION, INTERSECT o EXCEPT)" +
         std::string(kOneCondition);
}

std::string serverQueryLocksRows() {
  return "consulta rechazada: el filtro bloquea filas (FOR UPDATE o FOR SHARE); la selección solo lee";
}

std::string serverQueryWrites() {
  return "consulta rechazada: solo se permite leer (SELECT), y el filtro pide escribir (INSERT, UPDATE, DELETE "
         "o MERGE)";
}

// Refuses when the server's own rewritten form of the query is not available: what cannot be
// checked is not run.
std::string serverQueryTreeNotSeen() {
  return "consulta rechazada: el servidor no mostró cómo entendió la consulta (debug_print_rewritten), y sin eso "
         "no se puede saber si solo lee";
}

std::string serverQueryRefuses(const std::vector<ServerRefused>& refused) {
  std::string out = "consulta rechazada: solo se permite leer, y el filtro ";
  // All the reasons go into one message, joined by "; y ": two give "llama a ...; y lee ...". The
  // list needs at least one entry, or the sentence stops after "el filtro".
  for (size_t i = 0; i < refused.size(); ++i) out += (i > 0 ? "; y " : "") + refusedOne(refused[i]);
  return out;
}

std::string serverTreeRefused() { return "rechazada por el programa antes de ejecutarse en el servidor"; }

// An empty name stands for the connection's default, so with both empty the result is "la base
// predeterminada del servidor local". It starts with the article because the other messages put it
// after "con" or "de".
std::string serverPlace(std::string_view host, std::string_view database) {
  return "la base " + s(database.empty() ? "predeterminada" : database) + " del servidor " +
         s(host.empty() ? "local" : host);
}

std::string serverConninfoInvalid() {
  return "la dirección del servidor de nómina no es una cadena de conexión de PostgreSQL válida";
}

std::string serverNoConnection(std::string_view place, std::string_view why) {
  return "no se pudo conectar con " + s(place) + " para seleccionar los empleados: " + s(why);
}

std::string selectionConnectionLost(std::string_view place, std::string_view why) {
  return "se perdió la conexión con " + s(place) + " durante la selección de empleados: " + s(why);
}

std::string serverNoColumn(std::string_view place, std::string_view column) {
  return "la tabla EMP de " + s(place) + " no tiene la columna " + s(column);
}

std::string serverColumnType(std::string_view place, std::string_view column, std::string_view type) {
  return "la columna EMP." + s(column) + " de " + s(place) + " es de tipo " + s(type) +
         ", que no es el de la nómina (texto, número o fecha según la columna)";
}

std::string serverDriverText(std::string_view sqlstate) { return "PostgreSQL " + s(sqlstate); }

std::string serverDeadlineDriverText() { return "cancelada por el programa al cumplirse el límite"; }

// `infinite` is tested first, and `later` then picks the side: true and false give "después del
// año 9999", true and true give "infinity".
std::string serverDateOutside(bool later, bool infinite) {
  if (infinite) return later ? "infinity" : "-infinity";
  return later ? "después del año 9999" : "antes del año 1";
}

// The noun and its verb change together, so one row reads "fila de EMP que no cumple" and other
// counts take the plural.
std::string serverRowsOutsideSelection(int64_t rows) {
  return "el servidor devolvió " + std::to_string(rows) +
         (rows == 1 ? " fila de EMP que no cumple" : " filas de EMP que no cumplen") +
         " las condiciones fijas de la selección (ESTADO en blanco, IND_P_LIQ distinto de '0'): se dejan fuera";
}

}  // namespace texts
