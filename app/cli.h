// What every command of `retefuente` shares: the exit statuses, the refusal
// of bad input (one message naming the input and what is expected), and a
// small reader of the command's words and options.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The command's exit statuses (retefuente --help lists them).
enum ExitStatus : int {
  kDone = 0,      // done; for run: the procedure returned
  kEnded = 1,     // run: the application was ended at a stop message
  kRefused = 2,   // bad command line, bad input file, unusable database, or (run) another run holds it
  kProblems = 3,  // run: the procedure returned, but a database write failed or was undone
};

// Input that the command refuses. The message names the input and what is
// expected; the command prints it and exits with kRefused.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words after the command's name: options (--name VALUE, --name=VALUE,
// --flag) and the positional words, in order.
class Arguments {
 public:
  // `valued` are the options that take a value, `flags` those that do not.
  // Throws Refused for an option that is neither, or a value missing.
  Arguments(std::string_view command, const std::vector<std::string>& words, const std::set<std::string>& valued,
            const std::set<std::string>& flags);

  bool has(const std::string& option) const;
  // The value of an option (the last one when given twice).
  std::optional<std::string> value(const std::string& option) const;
  const std::vector<std::string>& positional() const { return positional_; }
  // Throws Refused unless there are exactly `names.size()` positional words.
  void expectPositional(const std::vector<std::string>& names) const;

 private:
  std::string command_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> positional_;
};

// Number conversions for option values; throw Refused naming the command,
// the option and the value.
int64_t wholeOption(std::string_view command, std::string_view option, std::string_view text, int64_t min, int64_t max);
uint64_t unsignedOption(std::string_view command, std::string_view option, std::string_view text);

// The folder of the running executable.
std::string executableFolder();

}  // namespace app
