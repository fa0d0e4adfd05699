/*
 * Lays values end to end in one byte buffer and hashes it with XXH3 only when the digits are asked
 * for. The methods that take whole records reduce to text, real and whole, so the order of calls
 * and of fields is part of the result: two sides that compare digits must add the same things in
 * the same order. Movements come in as a digest that digestMovements must have set beforehand.
 * Parameters, groupings and work variables are sorted first, because their order means nothing.
 */
#include "platform/database/fingerprint.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include "host/fixed_text.h"
#include "platform/database/movement_reader.h"

namespace platform {
Fingerprint& Fingerprint::text(std::string_view t) {
  // The length goes first: without it "ab" then "c" would leave the same bytes as "a" then "bc".
  whole(static_cast<int64_t>(t.size()));
  add(t.data(), t.size());
  return *this;
}

Fingerprint& Fingerprint::real(double v) {
  uint64_t bits = 0;
  // Copying the bits keeps apart values that compare equal, such as 0.0 and -0.0.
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

Fingerprint& Fingerprint::workVariables(const std::vector<std::pair<int, double>>& read) {
  sorted_.assign(read.begin(), read.end());
  std::sort(sorted_.begin(), sorted_.end());
  // Repeated reads of one value count once: (7, 1.0), (3, 2.0), (7, 1.0) goes in as a count of 2,
  // then 3, 2.0, 7, 1.0. A number read with two different values keeps both pairs.
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
  whole(static_cast<int64_t>(sorted_.size()));
  for (const auto& [number, value] : sorted_) whole(number).real(value);
  return *this;
}

Fingerprint& Fingerprint::movements(const EmployeeMovements& m) {
  return whole(static_cast<int64_t>(m.digestHigh)).whole(static_cast<int64_t>(m.digestLow));
}

void digestMovements(EmployeeMovements& m) {
  // The readers' buffer, used again for every employee they read.
  thread_local std::string bytes;
  bytes.clear();
  auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const int64_t concepts = static_cast<int64_t>(m.concepts.size());
  put(&concepts, sizeof concepts);
  for (size_t c = 0; c < m.concepts.size(); ++c) {
    const int64_t length = static_cast<int64_t>(m.concepts[c].size());
    put(&length, sizeof length);
    put(m.concepts[c].data(), m.concepts[c].size());
    // The last concept reads one entry past its own, so conceptStart must already be closed with
    // the total number of movements, as MovementReader::read does before it calls this.
    const size_t first = m.conceptStart[c], end = m.conceptStart[c + 1];
    const int64_t count = static_cast<int64_t>(end - first);
    put(&count, sizeof count);
    // Day, amount and quantity of each, packed straight into the buffer.
    constexpr size_t kEach = sizeof(int32_t) + 2 * sizeof(double);
    const size_t at = bytes.size();
    bytes.resize(at + (end - first) * kEach);
    // Taken after the resize, which may move the buffer. Each movement fills 20 bytes (4 + 8 + 8)
    // without padding; its rowid stays out.
    char* out = bytes.data() + at;
    for (size_t i = first; i < end; ++i) {
      const Movement& mv = m.movements[i];
      std::memcpy(out, &mv.day, sizeof mv.day);
      std::memcpy(out + sizeof mv.day, &mv.valor, sizeof mv.valor);
      std::memcpy(out + sizeof mv.day + sizeof mv.valor, &mv.cantidad, sizeof mv.cantidad);
      out += kEach;
    }
  }
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  m.digestHigh = h.high64;
  m.digestLow = h.low64;
}

Fingerprint& Fingerprint::policy(const host::PrfRecord& p, const host::VsyRecord& v) {
  text(p.Clase_TImp.full()).real(p.Prc_DedObl).real(p.Prc_RentaExn).real(p.Prc_Exn);
  whole(p.VAR_SALUD).whole(p.VAR_VIVIENDA);
  real(v.SAL_MIN_CONV).real(v.SAL_MIN_LEGA).real(v.SAL_MIN_EMPR).text(v.TIPO_SAL_INT.full());
  return real(v.PRC_PRESTACIONAL).real(v.TOPE_BASE).real(v.PORC_MAXIMO);
}

Fingerprint& Fingerprint::runTables(RunTables t) {
  // Comparing keys is enough: runTablesOf takes them from a map, so none repeats.
  std::sort(t.parameters.begin(), t.parameters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  text(t.code).whole(static_cast<int64_t>(t.parameters.size()));
  for (const auto& [key, value] : t.parameters) {
    // The flag tells NULL (0 and nothing more) from an empty text (1, then length 0).
    text(key).whole(value.has_value() ? 1 : 0);
    if (value) text(*value);
  }
  std::sort(t.groupings.begin(), t.groupings.end());
  t.groupings.erase(std::unique(t.groupings.begin(), t.groupings.end()), t.groupings.end());
  whole(static_cast<int64_t>(t.groupings.size()));
  for (const auto& [grouping, member] : t.groupings) text(grouping).text(member);
  text(t.year).real(t.uvt);
  text(t.clase).whole(static_cast<int64_t>(t.taxTable.size()));
  // Not sorted, so the order of the rows counts; the flags tell a NULL bound from a stored number.
  for (const RunTables::TaxRow& r : t.taxTable) {
    whole(r.desdeNull ? 1 : 0).real(r.desde).whole(r.hastaNull ? 1 : 0).real(r.hasta);
    real(r.var1).real(r.var2).real(r.var3);
  }
  return *this;
}

RunTables runTablesOf(std::string_view code,
                      const std::unordered_map<std::string, std::optional<std::string>>& parameters,
                      const std::unordered_map<std::string, std::unordered_set<std::string>>& groupings,
                      std::string_view year, double uvt, std::string_view clase,
                      const std::vector<TaxTableRow>& taxTable) {
  RunTables t;
  t.code = host::rtrim(code);
  for (const auto& kv : parameters) t.parameters.push_back(kv);
  for (const auto& [grouping, concepts] : groupings)
    for (const std::string& c : concepts) t.groupings.emplace_back(grouping, c);
  t.year = host::rtrim(year);
  t.uvt = uvt;
  t.clase = host::rtrim(clase);
  for (const TaxTableRow& r : taxTable)
    t.taxTable.push_back({r.desdeNull, r.desde, r.hastaNull, r.hasta, r.var1, r.var2, r.var3});
  return t;
}

std::string Fingerprint::hex() const {
  std::string out;
  hexInto(out);
  return out;
}

void Fingerprint::hexInto(std::string& out) const {
  // The buffer is left as it is, so more values can be added and the digits asked for again.
  const XXH128_hash_t h = XXH3_128bits(bytes_.data(), bytes_.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  out.assign(32, '0');
  for (int i = 0; i < 16; ++i) {
    // Digits are filled from the right, lowest four bits first: a high64 of 0x1A puts 'a' at 15
    // and '1' at 14. The low half takes places 16 to 31.
    out[static_cast<size_t>(15 - i)] = kDigits[(h.high64 >> (4 * i)) & 0xF];
    out[static_cast<size_t>(31 - i)] = kDigits[(h.low64 >> (4 * i)) & 0xF];
  }
}

}  // namespace platform
