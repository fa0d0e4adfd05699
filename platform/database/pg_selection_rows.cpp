/*
 * Keeps each row as a fixed-size entry plus a run of length-prefixed texts in one shared buffer.
 * add() appends to both, while sortByFila() moves only the entries, whose offsets into the buffer
 * stay right. text() walks from such an offset, and read() builds on it.
 */
#include "platform/database/pg_selection_rows.h"

#include <algorithm>
#include <cstring>

#include "host/fixed_text.h"

namespace platform {

void ServerRows::add(int64_t fila, const std::array<std::string_view, kTexts>& texts, const Values& values) {
  // This must come before the appends below: the buffer's size is still where this row's texts
  // will start.
  rows_.push_back({fila, texts_.size(), rows_.size(), values, std::nullopt});
  for (std::string_view t : texts) {
    t = host::rtrim(t);
    const auto length = static_cast<uint32_t>(t.size());
    texts_.append(reinterpret_cast<const char*>(&length), sizeof length).append(t);
  }
}

void ServerRows::sortByFila() {
  // The server's scan mostly gives EMP in the order of its rows already.
  const auto byFila = [](const Row& a, const Row& b) { return a.fila < b.fila; };
  if (!std::is_sorted(rows_.begin(), rows_.end(), byFila)) std::stable_sort(rows_.begin(), rows_.end(), byFila);
}

// The view points into texts_, so a later add() can invalidate it.
std::string_view ServerRows::text(size_t i, Text t) const {
  size_t at = rows_[i].at;
  // With "A1" and "Paz" stored first, text 1 skips 4 + 2 bytes, finds length 3 at offset 6 and
  // starts at 10.
  for (int k = 0;; ++k) {
    uint32_t length;
    std::memcpy(&length, texts_.data() + at, sizeof length);
    at += sizeof length;
    if (k == t) return std::string_view(texts_).substr(at, length);
    at += length;
  }
}

void ServerRows::read(size_t i, host::EmpRecord& emp) const {
  const Values& v = rows_[i].values;
  emp.EMPLEADO = text(i, kEmpleado);
  emp.APELLIDOS = text(i, kApellidos);
  emp.NOMBRES = text(i, kNombres);
  emp.F_ANTIGUEDAD = v.F_ANTIGUEDAD;
  emp.TIPO_NOM = text(i, kTipoNom);
  emp.CLASE_NOM = text(i, kClaseNom);
  emp.Procedimto = text(i, kProcedimto);
  emp.PORC_RETENCION = v.PORC_RETENCION;
  emp.CENTRO_COSTO = text(i, kCentroCosto);
  emp.TIPO_SALARIO = text(i, kTipoSalario);
  emp.PRC_PRESTACIONAL = v.PRC_PRESTACIONAL;
  emp.ESTADO = text(i, kEstado);
  emp.IND_P_LIQ = text(i, kIndPLiq);
}

}  // namespace platform
