// The texts of `retefuente init` (and of the reference data that `init` and
// `demo` load): its help, what it says when done, the data files missing.
#pragma once

#include <string>
#include <string_view>

namespace texts {

std::string initHelp();
std::string initDone(std::string_view path);
// Neither folder holds the two reference data files.
// `tried`: the folders looked in, in order, separated by commas.
std::string referenceDataMissing(std::string_view uvtFile, std::string_view taxTablesFile, std::string_view tried);

}  // namespace texts
