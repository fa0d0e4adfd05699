/*
 * Reads and checks the whole law book before choosing, so a faulty data file refuses even a run
 * whose version is forced.
 */
#include "app/law_of_run.h"

#include "app/reference_data.h"

namespace app {

LawChoice lawOfRun(const RunOptions& options) {
  const LawBook book = readLawBook(dataFolder());
  const std::optional<std::string_view> forced =
      options.ley ? std::optional<std::string_view>(*options.ley) : std::nullopt;
  return chooseLaw(book, options.hasta, forced, options.anoGiven ? options.ano : std::string());
}

}  // namespace app
