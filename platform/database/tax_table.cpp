#include "platform/database/tax_table.h"

#include "host/fixed_text.h"
#include "platform/texts/database.h"

namespace platform {

uint8_t findTaxRow(const std::vector<TaxTableRow>& rows, std::string_view clase, double base, host::TimRecord& tim,
                   ProblemLog& problems) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const TaxTableRow& r = rows[i];
    // A NULL DESDE is no number: as in SQL, DESDE < base is then not true.
    if (r.desdeNull || !(r.desde < base)) continue;
    if (!r.hastaNull && !(base <= r.hasta)) continue;
    tim.CLASE = r.clase;
    tim.DESDE = r.desde;
    tim.HASTA = r.hasta;
    tim.VAR1 = r.var1;
    tim.VAR2 = r.var2;
    tim.VAR3 = r.var3;
    if (i + 1 > 255) {
      problems.add(texts::taxTableTooLong(host::rtrim(clase)));
      return 255;
    }
    return static_cast<uint8_t>(i + 1);
  }
  tim = host::TimRecord{};
  return 0;
}

}  // namespace platform
