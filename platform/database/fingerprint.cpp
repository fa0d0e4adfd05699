#include "platform/database/fingerprint.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/database/movement_reader.h"

namespace platform {
Fingerprint& Fingerprint::text(std::string_view t) {
  whole(static_cast<int64_t>(t.size()));
  add(t.data(), t.size());
  return *this;
}

Fingerprint& Fingerprint::real(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  add(&bits, sizeof bits);
  return *this;
}

Fingerprint& Fingerprint::whole(int64_t v) {
  add(&v, sizeof v);
  return *this;
}

Fingerprint& Fingerprint::employee(const host::EmpRecord& e) {
  text(e.EMPLEADO.full()).text(e.APELLIDOS.full()).text(e.NOMBRES.full()).whole(e.F_ANTIGUEDAD);
  text(e.TIPO_NOM.full()).text(e.CLASE_NOM.full()).text(e.Procedimto.full()).real(e.PORC_RETENCION);
  text(e.CENTRO_COSTO.full()).text(e.TIPO_SALARIO.full()).real(e.PRC_PRESTACIONAL);
  return text(e.ESTADO.full()).text(e.IND_P_LIQ.full());
}

Fingerprint& Fingerprint::workVariables(std::vector<std::pair<int, double>> read) {
  std::sort(read.begin(), read.end());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  whole(static_cast<int64_t>(read.size()));
  for (const auto& [number, value] : read) whole(number).real(value);
  return *this;
}

Fingerprint& Fingerprint::movements(const EmployeeMovements& m) {
  whole(static_cast<int64_t>(m.concepts.size()));
  for (size_t c = 0; c < m.concepts.size(); ++c) {
    text(m.concepts[c]);
    const size_t end = c + 1 < m.conceptStart.size() ? m.conceptStart[c + 1] : m.movements.size();
    whole(static_cast<int64_t>(end - m.conceptStart[c]));
    for (size_t i = m.conceptStart[c]; i < end; ++i)
      whole(m.movements[i].day).real(m.movements[i].valor).real(m.movements[i].cantidad);
  }
  return *this;
}

Fingerprint& Fingerprint::policy(const host::PrfRecord& p, const host::VsyRecord& v) {
  text(p.Clase_TImp.full()).real(p.Prc_DedObl).real(p.Prc_RentaExn).real(p.Prc_Exn);
  whole(p.VAR_SALUD).whole(p.VAR_VIVIENDA);
  real(v.SAL_MIN_CONV).real(v.SAL_MIN_LEGA).real(v.SAL_MIN_EMPR).text(v.TIPO_SAL_INT.full());
  return real(v.PRC_PRESTACIONAL).real(v.TOPE_BASE).real(v.PORC_MAXIMO);
}

std::string Fingerprint::hex() const {
  const XXH128_hash_t h = XXH3_128bits(bytes_.data(), bytes_.size());
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64));
  return out;
}

}  // namespace platform
