/*
 * Words what can go wrong between a run and a PostgreSQL server: a COPY stream or value that
 * cannot be read, and batches of writes that fail or are left in doubt. The stream faults share
 * one opening through copyDamaged. A lost connection is told in two sentences, the loss and then
 * what became of the batch, while a refused batch says both in one.
 */
#include "platform/texts/pg_flujos.h"

#include <cstdio>

namespace texts {
namespace {

// `what` completes the sentence after the colon, so it starts in lower case and has no final
// period.
std::string copyDamaged(std::string_view what) {
  return "el flujo COPY que envió el servidor PostgreSQL no se puede leer: " + std::string(what);
}

}  // namespace

std::string pgCopySignature() { return copyDamaged("no empieza con la firma de PostgreSQL"); }

std::string pgCopyFlags(uint32_t flags) {
  // "0x", eight digits and the closing null take 11 of the 16 bytes; flags of 65536 show as
  // 0x00010000.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(flags));
  return copyDamaged("su cabecera trae opciones que este programa no conoce (" + std::string(hex) + ")");
}

std::string pgCopyHeaderExtension(int32_t length) {
  return copyDamaged("su cabecera declara una extensión de " + std::to_string(length) + " bytes");
}

// The count received comes first here and the expected one second; pgFieldWidth takes them the
// other way round.
std::string pgCopyFieldCount(int count, int expected) {
  return copyDamaged("una fila trae " + std::to_string(count) + " campos y se esperaban " + std::to_string(expected));
}

std::string pgCopyFieldLength(int32_t length) {
  return copyDamaged("un campo declara una longitud de " + std::to_string(length) + " bytes");
}

std::string pgCopyAfterTrailer() { return copyDamaged("sigue después de su marca de fin"); }

// Both ways of ending early share this text, as the data stops before the end marker in either
// case.
std::string pgCopyCut() { return copyDamaged("terminó en medio de una fila o sin su marca de fin"); }

std::string pgFieldWidth(std::string_view type, int32_t expected, int32_t length) {
  return "un valor de tipo " + std::string(type) + " que envió el servidor PostgreSQL trae " + std::to_string(length) +
         " bytes y se esperaban " + std::to_string(expected);
}

std::string pgMovementsNotRead(std::string_view server, std::string_view why) {
  return "no se pudieron leer los movimientos del servidor PostgreSQL (" + std::string(server) +
         "): " + std::string(why);
}

std::string pgWriterNotOpened(std::string_view server, std::string_view why) {
  return "no se pudo abrir la escritura de la corrida en el servidor PostgreSQL (" + std::string(server) +
         "): " + std::string(why);
}

std::string pgBatchRefused(std::string_view why) {
  return "el servidor PostgreSQL rechazó el lote de empleados; ninguno de ellos quedó escrito (PostgreSQL: " +
         std::string(why) + ")";
}

// Ends with a period, unlike its neighbours, so that one of the three outcome sentences below can
// follow; the caller supplies the space between them.
std::string pgConnectionLost(std::string_view why) {
  return "se perdió la conexión con el servidor PostgreSQL (" + std::string(why) + ").";
}

std::string pgBatchCommitted() { return "El lote de estos empleados quedó escrito completo."; }

std::string pgBatchNotCommitted() { return "Ninguno de estos empleados quedó escrito."; }

// For a connection lost when the commit may or may not have happened. A batch goes in whole or not
// at all, so no employee is left half written.
std::string pgBatchInDoubt() {
  return "No se sabe si el lote de estos empleados quedó escrito: cada uno quedó completo o intacto; "
         "revise sus resultados antes de calcularlos de nuevo.";
}

std::string pgEmployeeRowMissing() { return "el empleado ya no está en la tabla EMP; no se escribió nada suyo"; }

std::string pgFinalCommitFailed(std::string_view why) {
  return "no se pudo confirmar que el servidor PostgreSQL guardó en disco lo escrito (PostgreSQL: " + std::string(why) +
         ")";
}

}  // namespace texts
