/*
 * Splits a command's words into options and positional words in a single pass, then answers
 * lookups from those two lists. Bad input leaves as a thrown Refused, so a constructed Arguments
 * holds only options its command declared. Number conversions are separate: callers pass them the
 * option's text, and they accept it whole or refuse it.
 */
#include "app/cli.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/texts/command_line.h"

namespace app {

Arguments::Arguments(std::string_view command, const std::vector<std::string>& words,
                     const std::set<std::string>& valued, const std::set<std::string>& flags)
    : command_(command) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Only two leading dashes mark an option, so "-" and "-5" stay positional, as does everything
    // after a bare "--".
    if (optionsEnded || w.size() < 2 || w.compare(0, 2, "--") != 0) {
      positional_.push_back(w);
      continue;
    }
    if (w == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = w;
    std::optional<std::string> inlineValue;
    // The first '=' splits, so "--solo=A=B" gives the value "A=B" and "--solo=" an empty one.
    if (const size_t eq = w.find('='); eq != std::string::npos) {
      name = w.substr(0, eq);
      inlineValue = w.substr(eq + 1);
    }
    if (valued.count(name) != 0) {
      if (inlineValue) {
        options_.emplace_back(name, *inlineValue);
      } else if (i + 1 < words.size()) {
        // The next word is consumed whatever it looks like, even one starting with "--".
        options_.emplace_back(name, words[++i]);
      } else {
        throw Refused(texts::optionNeedsValue(command_, name));
      }
    } else if (flags.count(name) != 0) {
      if (inlineValue) throw Refused(texts::optionTakesNoValue(command_, name, *inlineValue));
      options_.emplace_back(name, std::string());
    } else {
      throw Refused(texts::unknownOption(command_, name));
    }
  }
}

bool Arguments::has(const std::string& option) const {
  for (const auto& [name, v] : options_)
    if (name == option) return true;
  return false;
}

std::optional<std::string> Arguments::value(const std::string& option) const {
  std::optional<std::string> found;
  // No early exit: a later occurrence overwrites an earlier one.
  for (const auto& [name, v] : options_)
    if (name == option) found = v;
  return found;
}

void Arguments::expectPositional(const std::vector<std::string>& names) const {
  if (positional_.size() == names.size()) return;
  if (positional_.size() < names.size()) throw Refused(texts::missingArgument(command_, names, positional_.size()));
  // The first surplus word sits at index names.size().
  throw Refused(texts::unexpectedArgument(command_, names, positional_[names.size()]));
}

int64_t wholeOption(std::string_view command, std::string_view option, std::string_view text, int64_t min,
                    int64_t max) {
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const long long v = s.empty() ? 0 : std::strtoll(s.c_str(), &end, 10);
  // strtoll would skip leading blanks; this refuses them. "5-3" passes here but fails below, since
  // parsing stops at the '-'.
  const bool digitsOnly = !s.empty() && s.find_first_not_of("0123456789-+") == std::string::npos;
  if (s.empty() || !digitsOnly || end != s.c_str() + s.size() || errno == ERANGE || v < min || v > max)
    throw Refused(texts::notWholeNumber(command, option, s, min, max));
  return v;
}

uint64_t unsignedOption(std::string_view command, std::string_view option, std::string_view text) {
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = s.empty() ? 0 : std::strtoull(s.c_str(), &end, 10);
  // strtoull accepts "-1" and wraps it to a huge number, so signs are refused too.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || end != s.c_str() + s.size() ||
      errno == ERANGE)
    throw Refused(texts::notNaturalNumber(command, option, s));
  return v;
}

std::string executableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link, the current directory stands in.
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace app
