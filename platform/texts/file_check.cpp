/*
 * Supplies the wording for a damage check of a database file, from help to closing advice. A
 * refusal is put together in two steps: one function gives the reason as a phrase without a
 * subject, and fileCheckRefusal sets the command and the path before it. The report has a header,
 * a result line per check, the findings and one of two closing sentences. No check runs here; the
 * caller brings the counts and SQLite's own words.
 */
#include "platform/texts/file_check.h"

namespace texts {

// The exit statuses are written out here as plain text, so they must be kept in step with what the
// command returns.
std::string verificarHelp() {
  return "Uso: retefuente verificar BD [--completa]\n"
         "\n"
         "Revisa la base de datos de nómina BD sin escribir en ella y nombra, en una línea cada\n"
         "uno, los daños que encuentra. Por ahora revisa la estructura del archivo con la revisión\n"
         "de SQLite (PRAGMA quick_check: cada página, cada árbol y su orden), que ve daños que una\n"
         "corrida no ve: una página dañada puede dar otros porcentajes sin ningún mensaje.\n"
         "Hágala después de una caída de la máquina o del disco, y antes de una corrida importante.\n"
         "\n"
         "  --completa   además compara cada índice con su tabla (PRAGMA integrity_check): ve\n"
         "               también un byte cambiado en un índice, y tarda unas cinco veces más\n"
         "\n"
         "Estado de salida:\n"
         "  0  la base de datos no tiene daños\n"
         "  1  la base de datos tiene daños (nombrados en la salida)\n"
         "  2  el archivo no se puede usar: no existe, no es una base de datos o no se puede leer\n";
}

std::string fileCheckRefusal(std::string_view path, std::string_view why) {
  return "retefuente verificar: " + std::string(path) + " " + std::string(why);
}

// This phrase and the four after it lack a subject because the path goes before them: "no existe"
// becomes "retefuente verificar: n.db no existe".
std::string fileCheckNotThere() { return "no existe"; }
std::string fileCheckNotAFile() { return "no es un archivo de base de datos"; }
std::string fileCheckNotSqlite() { return "no es una base de datos SQLite"; }
std::string fileCheckCannotRead(std::string_view why) { return "no se puede leer: " + std::string(why); }
std::string fileCheckCannotOpen(std::string_view why) { return "no se puede abrir: " + std::string(why); }

// Names the check that failed as well as the reason, so a failed reading is told apart from a
// check that ran and found damage.
std::string fileCheckUnreadable(std::string_view check, std::string_view why) {
  return "no se puede leer (" + std::string(check) + "): " + std::string(why);
}

std::string fileCheckName(bool complete) {
  return complete ? "estructura del archivo e índices (PRAGMA integrity_check)"
                  : "estructura del archivo (PRAGMA quick_check)";
}

std::string fileCheckHeader(std::string_view path) { return "retefuente verificar " + std::string(path); }

// Zero gets words instead of a number: 0 gives "sin daños", 3 gives "3 daño(s)". The parentheses
// keep the whole choice as one operand of +.
std::string fileCheckResult(std::string_view check, size_t found) {
  return "  " + std::string(check) + ": " +
         (found == 0 ? std::string("sin daños") : std::to_string(found) + " daño(s)");
}

std::string fileCheckFinding(std::string_view sqliteText) { return "SQLite: " + std::string(sqliteText); }

std::string fileCheckNoDamage() { return "La revisión no encontró daños."; }

std::string fileCheckDamaged() {
  return "La base de datos está dañada: no haga más corridas sobre ella; restaure la última copia de seguridad, "
         "o pida que la reparen (por ejemplo con la orden .recover de sqlite3) sobre una copia.";
}

}  // namespace texts
