// The texts of `retefuente plantilla`: the LEAME.txt written beside the
// template's files, the summary, and the refusals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace texts {

// LEAME.txt: what the files are and the commands that load and compute
// them. `folder` is the folder the files are in, as the user gave it;
// `tables` the tables, in the order to show.
std::string plantillaReadme(std::string_view folder, const std::vector<std::string>& tables);

std::string plantillaWritten(std::string_view folder, size_t files);
std::string plantillaFolderMissing(std::string_view parent, std::string_view folder);
std::string plantillaNotAFolder(std::string_view folder);
std::string plantillaWouldReplace(std::string_view file);
std::string plantillaCannotWrite(std::string_view file, std::string_view why);
std::string plantillaNoData(std::string_view folder);

// retefuente plantilla --help (without the exit statuses).
std::string plantillaHelp();

}  // namespace texts
