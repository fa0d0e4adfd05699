/*
 * Settles which version of the law governs a run and turns that choice into the record the host
 * reads. chooseLaw comes first, and its later flag decides how much leyRecord passes on.
 */
#include "app/law_choice.h"

#include "app/cli.h"
#include "host/day_number.h"
#include "platform/texts/ley.h"

namespace app {

int32_t applicationStart(int32_t hasta) {
  const host::CivilDate d = host::civil(hasta);
  // November gives 13, so 2026-11-30 becomes 2027-01-01; May gives 7, the first of July.
  const int months = d.month + 2;  // 3 to 14
  return static_cast<int32_t>(months > 12 ? host::dayNumber(d.year + 1, months - 12, 1)
                                          : host::dayNumber(d.year, months, 1));
}

LawChoice chooseLaw(const LawBook& book, std::optional<int32_t> hasta, std::optional<std::string_view> forced,
                    std::string_view ano) {
  const LawVersion* rules = nullptr;
  if (forced) {
    rules = book.find(*forced);
    if (rules == nullptr) throw Refused(texts::leyUnknown(*forced, book.codes()));
  } else {
    // Without a period the add-on shows its own message: version 2014.
    rules = hasta ? &book.inForceOn(*hasta) : &book.versions.front();
  }
  LawChoice choice;
  choice.rules = *rules;
  // Comparing addresses works because find and inForceOn both point into book.versions;
  // choice.rules, being a copy, could not be compared this way.
  choice.later = rules != &book.versions.front();
  if (!choice.later) return choice;
  if (!hasta) throw Refused(texts::leyNeedsHasta(rules->code));

  choice.hasta = *hasta;
  choice.applicationDay = applicationStart(*hasta);
  choice.year = std::to_string(host::YEAR(choice.applicationDay));
  // Looked up by the application day, so it can come from a newer version than the rules do.
  choice.claseTim = book.inForceOn(choice.applicationDay).claseTim;
  if (!ano.empty() && ano != choice.year)
    throw Refused(texts::anoNotApplicationYear(ano, choice.hasta, choice.applicationDay, choice.year, rules->code));
  return choice;
}

host::LeyRecord leyRecord(const LawChoice& choice) {
  if (!choice.later) {
    // Copies selected fields only, so caps read for version 2014 do not reach the host.
    host::LeyRecord r;
    const host::LeyRecord& v = choice.rules.record;
    r.LEY = v.LEY;
    r.NORMA = v.NORMA;
    r.DESDE = v.DESDE;
    r.RETENCION_MINIMA = v.RETENCION_MINIMA;
    r.SALUD_ANO_ANTERIOR = v.SALUD_ANO_ANTERIOR;
    return r;
  }
  host::LeyRecord r = choice.rules.record;
  r.CLASE_TIM = choice.claseTim;
  r.APLICA_DESDE = choice.applicationDay;
  return r;
}

}  // namespace app
