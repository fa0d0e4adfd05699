#include "app/cli.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace app {

Arguments::Arguments(std::string_view command, const std::vector<std::string>& words,
                     const std::set<std::string>& valued, const std::set<std::string>& flags)
    : command_(command) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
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
    if (const size_t eq = w.find('='); eq != std::string::npos) {
      name = w.substr(0, eq);
      inlineValue = w.substr(eq + 1);
    }
    if (valued.count(name) != 0) {
      if (inlineValue) {
        options_.emplace_back(name, *inlineValue);
      } else if (i + 1 < words.size()) {
        options_.emplace_back(name, words[++i]);
      } else {
        throw Refused("retefuente " + command_ + ": option " + name + " needs a value (see retefuente " + command_ +
                      " --help)");
      }
    } else if (flags.count(name) != 0) {
      if (inlineValue)
        throw Refused("retefuente " + command_ + ": option " + name + " takes no value, got '" + *inlineValue + "'");
      options_.emplace_back(name, std::string());
    } else {
      throw Refused("retefuente " + command_ + ": unknown option " + name + " (see retefuente " + command_ +
                    " --help)");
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
  for (const auto& [name, v] : options_)
    if (name == option) found = v;
  return found;
}

void Arguments::expectPositional(const std::vector<std::string>& names) const {
  if (positional_.size() == names.size()) return;
  std::string usage;
  for (const std::string& n : names) usage += " " + n;
  if (positional_.size() < names.size())
    throw Refused("retefuente " + command_ + ": missing " + names[positional_.size()] + " (usage: retefuente " +
                  command_ + usage + " [options])");
  throw Refused("retefuente " + command_ + ": unexpected argument '" + positional_[names.size()] +
                "' (usage: retefuente " + command_ + usage + " [options])");
}

int64_t wholeOption(std::string_view command, std::string_view option, std::string_view text, int64_t min,
                    int64_t max) {
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const long long v = s.empty() ? 0 : std::strtoll(s.c_str(), &end, 10);
  const bool digitsOnly = !s.empty() && s.find_first_not_of("0123456789-+") == std::string::npos;
  if (s.empty() || !digitsOnly || end != s.c_str() + s.size() || errno == ERANGE || v < min || v > max)
    throw Refused("retefuente " + std::string(command) + ": " + std::string(option) + " '" + s +
                  "' is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return v;
}

uint64_t unsignedOption(std::string_view command, std::string_view option, std::string_view text) {
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = s.empty() ? 0 : std::strtoull(s.c_str(), &end, 10);
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || end != s.c_str() + s.size() ||
      errno == ERANGE)
    throw Refused("retefuente " + std::string(command) + ": " + std::string(option) + " '" + s +
                  "' is not a whole number of 0 or more");
  return v;
}

std::string executableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace app
