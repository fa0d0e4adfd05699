#include "app/law_of_run.h"

#include <cmath>

#include "app/cli.h"
#include "app/reference_data.h"
#include "platform/texts/ley.h"

namespace app {

std::string missingForApplication(const LawChoice& choice, platform::PayrollData& data, const std::string& database,
                                  const std::string& dataFolder) {
  if (!choice.later) return {};
  const host::LeyRecord& law = choice.rules.record;
  const double uvt = data.LEERESSO_P("UVT", choice.year);
  if (!(uvt > 0) || !std::isfinite(uvt))
    return texts::uvtMissing(choice.year, database, choice.hasta, choice.applicationDay, choice.rules.code,
                             law.NORMA.trimmed());
  if (!data.hasTaxTable(choice.claseTim))
    return texts::taxTableMissing(choice.claseTim, database, choice.year, choice.rules.code, dataFolder);
  return {};
}

LawChoice lawOfRun(const RunOptions& options, platform::PayrollData& data) {
  const std::string folder = dataFolder();
  const LawBook book = readLawBook(folder);
  const std::optional<std::string_view> forced =
      options.ley ? std::optional<std::string_view>(*options.ley) : std::nullopt;
  LawChoice choice = chooseLaw(book, options.hasta, forced, options.anoGiven ? options.ano : std::string());
  if (const std::string missing = missingForApplication(choice, data, options.database, folder); !missing.empty())
    throw Refused(missing);
  return choice;
}

}  // namespace app
