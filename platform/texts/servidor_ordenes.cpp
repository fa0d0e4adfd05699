/*
 * Builds the Spanish messages for commands that meet a PostgreSQL server: a run lock held
 * elsewhere, an approval overtaken by other writes, and the amcheck results of verificar. The
 * functions keep no state; each returns a new string from its arguments. Some texts are fragments
 * meant for others, so their lower-case start and missing full stop matter.
 */
#include "platform/texts/servidor_ordenes.h"

#include "platform/texts/servidor.h"
#include "platform/texts/texts.h"

namespace texts {

namespace {
// Copies the view because std::string has no operator+ for a string_view before C++26.
std::string s(std::string_view v) { return std::string(v); }
}  // namespace

std::string serverRunLocked(std::string_view name, std::string_view holder, std::chrono::milliseconds waited) {
  // With holder "nomina" and 30000 ms the bracket reads (la sesión "nomina"; se esperó 30 s,
  // RETEFUENTE_ESPERA). An empty holder drops the session clause together with its semicolon.
  return "otra corrida, aprobación o descarte de retefuente está en curso sobre " + s(name) + " (" +
         (holder.empty() ? std::string() : "la sesión \"" + s(holder) + "\"; ") + "se esperó " + duration(waited) +
         ", RETEFUENTE_ESPERA); intente de nuevo cuando termine";
}

std::string approvalMetOtherWrites(std::string_view why) {
  return "otro usuario cambió datos que la aprobación leyó mientras se aprobaba, así que no se escribió nada (" +
         s(why) + "); revise de nuevo el borrador y vuelva a aprobarlo";
}

std::string verifyServerCheck(bool complete) {
  return complete ? "índices y tablas en el servidor (amcheck: bt_index_check con heapallindexed, verify_heapam)"
                  : "índices en el servidor (amcheck: bt_index_check)";
}

// `why` lands between a comma and a semicolon, so it must be a bare clause, as
// amcheckNotInstalled() and amcheckNotAllowed() return.
std::string verifyServerCheckSkipped(std::string_view name, std::string_view why) {
  return "  " + s(name) + ": no revisado, " + s(why) + "; " + verifyFilesAreTheServers();
}

std::string amcheckNotInstalled() {
  return "la extensión amcheck no está instalada en esta base (el administrador la instala con CREATE EXTENSION "
         "amcheck)";
}

std::string amcheckNotAllowed() {
  return "este usuario no tiene permiso para usar amcheck (el administrador puede darlo con GRANT EXECUTE)";
}

std::string amcheckDamage(std::string_view relation, std::string_view what) {
  return "amcheck, " + s(relation) + ": " + s(what);
}

std::string amcheckPageDamage(std::string_view table, std::string_view what, std::string_view block,
                              std::string_view offset) {
  // Block 7 with offset 3 ends in "(página 7, fila 3)", and with an empty offset in "(página 7)".
  // Going through amcheckDamage keeps the same opening for both kinds of damage.
  return amcheckDamage(table, s(what) + " (página " + s(block) + (offset.empty() ? "" : ", fila " + s(offset)) + ")");
}

std::string verifyServerDamaged() {
  return "La base de datos del servidor está dañada: no haga más corridas sobre ella y avise al administrador del "
         "servidor (restaurar la última copia de seguridad, o REINDEX de los índices dañados).";
}

}  // namespace texts
