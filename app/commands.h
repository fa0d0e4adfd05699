// The commands of `retefuente`. Each takes the words after its name and
// returns the exit status; bad input is thrown as Refused (or
// platform::Error) and turned into a message and kRefused by main().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

int initCommand(const std::vector<std::string>& words);
int demoCommand(const std::vector<std::string>& words);
int importCommand(const std::vector<std::string>& words);
int runCommand(const std::vector<std::string>& words);
int traceCommand(const std::vector<std::string>& words);
int verifyCommand(const std::vector<std::string>& words);
int uvtCommand(const std::vector<std::string>& words);
int plantillaCommand(const std::vector<std::string>& words);
int reviewCommand(const std::vector<std::string>& words);
int approveCommand(const std::vector<std::string>& words);
int discardCommand(const std::vector<std::string>& words);
int historyCommand(const std::vector<std::string>& words);
int copyCommand(const std::vector<std::string>& words);

// The help texts: the command's overview, and one command's details (empty
// when there is no such command).
std::string overviewHelp();
std::string commandHelp(std::string_view command);

}  // namespace app
