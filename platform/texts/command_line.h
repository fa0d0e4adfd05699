// The texts of the command line as a whole: the overview (retefuente
// --help), the exit statuses every command's help ends with, the version,
// and the refusals of the words themselves (a command or an option that does
// not exist, a value missing, a number out of its range).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// retefuente --help: what the command is, how each command is called and
// what it does.
std::string overviewHelp(std::string_view version);
// "Estado de salida:" and each status, as every command's help ends.
std::string exitStatuses();
// retefuente --version, -V: the command's name and version on the first line
// (what the trace's start lines show), then the add-on and its policy.
std::string versionText(std::string_view version);

// No command given; the overview follows.
std::string noCommand();
// `word` is none of `commands`.
std::string unknownCommand(std::string_view word, const std::vector<std::string>& commands);
// Something the program did not foresee failed; `what` is its own text.
std::string unforeseenFailure(std::string_view what);

// The options and the words after the command's name.
std::string optionNeedsValue(std::string_view command, std::string_view option);
std::string optionTakesNoValue(std::string_view command, std::string_view option, std::string_view value);
std::string unknownOption(std::string_view command, std::string_view option);
// `names` are the words the command takes (BD, TABLA, ...), `given` how many came.
std::string missingArgument(std::string_view command, const std::vector<std::string>& names, size_t given);
std::string unexpectedArgument(std::string_view command, const std::vector<std::string>& names, std::string_view word);
std::string notWholeNumber(std::string_view command, std::string_view option, std::string_view text, int64_t min,
                           int64_t max);
std::string notNaturalNumber(std::string_view command, std::string_view option, std::string_view text);

}  // namespace texts
