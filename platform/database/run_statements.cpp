/*
 * Holds the SQL that opens and closes a run's row in CORRIDAS, and builds the opening values.
 */
#include "platform/database/run_statements.h"

#include "host/globals.h"
#include "platform/database/result_codes.h"

namespace platform {

// Placeholders follow the order of insertRunValues().
const char* const kInsertRun =
    "INSERT INTO CORRIDAS (NUMERO, CLASE, ESTADO, INICIO, USUARIO, VERSION, DESDE, HASTA, ANO, MES, PERIODO, "
    "CONCEPTO, FILTRO, DESTINO, SALIDA, LEY, TRAZA_DESDE, RESULTADOS_DESDE, CLASE_TIM) VALUES (?1, ?2, ?3, ?4, "
    "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)";

std::vector<Value> insertRunValues(const RunDescription& d, int64_t number, std::string_view now, int64_t traceStart,
                                   int64_t firstResult) {
  // A date not given is stored as NULL, not as an empty text.
  auto orNull = [](const std::string& s) -> Value {
    if (s.empty()) return nullptr;
    return std::string_view(s);
  };
  // The views must outlive the binding, so `d` and `now` have to stay alive until then.
  return {number,
          std::string_view(d.draft ? result::kDraft : result::kDirect),
          std::string_view(result::kRunning),
          now,
          std::string_view(d.usuario),
          std::string_view(d.version),
          orNull(d.desde),
          orNull(d.hasta),
          std::string_view(d.ano),
          std::string_view(d.mes),
          std::string_view(d.periodo),
          std::string_view(d.concepto),
          std::string_view(d.filtro),
          host::SYF.DESTINO.trimmed(),
          host::SYF.TMPFILE.trimmed(),
          std::string_view(d.ley),
          traceStart,
          firstResult,
          std::string_view(d.claseTim)};
}

// Run it after the last result row is inserted, since RESULTADOS_HASTA is the highest ID at that
// moment. A run starting at 501 with 120 rows ends at 620; with none it gets at most 500, an empty
// range.
const char* const kFinishRun =
    "UPDATE CORRIDAS SET ESTADO = ?2, FIN = ?3, LIQUIDADOS = ?4, ACTUALIZADOS = ?5, EXCLUIDOS = ?6, "
    "NO_CALCULADOS = ?7, TRAZA_HASTA = (SELECT max(ID) FROM RRU WHERE ID >= ?8), "
    "RESULTADOS_HASTA = (SELECT max(ID) FROM RESULTADOS) WHERE NUMERO = ?1";

}  // namespace platform
