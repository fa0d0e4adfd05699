// retefuente: the payroll application's command line. It creates and fills
// payroll databases, runs the add-on SRFSM on one, prints its trace and
// checks a database for damage.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "platform/database/error.h"
#include "platform/texts/command_line.h"
#include "platform/texts/texts.h"

#ifndef RETEFUENTE_VERSION
// Used when the build defines no version, so that --version still has a text to print.
#define RETEFUENTE_VERSION "0"
#endif

namespace {

using Command = int (*)(const std::vector<std::string>&);

struct Entry {
  const char* name;
  Command run;
};

// Both dispatch and commandNames read this table: a new row makes a command callable and adds it
// to the names shown for an unknown one. Names match whole, capitals included.
constexpr Entry kCommands[] = {
    {"init", app::initCommand},        {"demo", app::demoCommand},         {"plantilla", app::plantillaCommand},
    {"import", app::importCommand},    {"run", app::runCommand},           {"traza", app::traceCommand},
    {"verificar", app::verifyCommand}, {"uvt", app::uvtCommand},           {"revisar", app::reviewCommand},
    {"aprobar", app::approveCommand},  {"descartar", app::discardCommand}, {"historial", app::historyCommand},
    {"copiar", app::copyCommand},
};

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const Entry& e : kCommands) names.emplace_back(e.name);
  return names;
}

// Help and version are settled before the table is searched, so a command named like one of those
// words would never be reached. An empty command line is a refusal, with the help on the error
// stream.
int dispatch(const std::vector<std::string>& words) {
  if (words.empty()) {
    std::cerr << texts::noCommand() << app::overviewHelp();
    return app::kRefused;
  }
  const std::string& first = words[0];
  if (first == "--help" || first == "-h" || first == "help") {
    // An unknown word after help gets the overview and still ends as done.
    if (words.size() > 1 && !app::commandHelp(words[1]).empty()) {
      std::cout << app::commandHelp(words[1]);
    } else {
      std::cout << app::overviewHelp();
    }
    return app::kDone;
  }
  if (first == "--version" || first == "-V") {
    std::cout << texts::versionText(RETEFUENTE_VERSION);
    return app::kDone;
  }
  for (const Entry& e : kCommands) {
    if (first != e.name) continue;
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Help is looked for before the command sees its words, so run --help starts no run. A -- ends
    // the search: in run -- -h, the -h goes on to the command.
    for (const std::string& w : rest) {
      if (w == "--") break;
      if (w == "--help" || w == "-h") {
        std::cout << app::commandHelp(first);
        return app::kDone;
      }
    }
    return e.run(rest);
  }
  std::cerr << texts::unknownCommand(first, commandNames()) << "\n";
  return app::kRefused;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  try {
    return dispatch(words);
  } catch (const app::Refused& e) {
    std::cerr << e.what() << "\n";
    return app::kRefused;
  } catch (const platform::Error& e) {
    std::cerr << texts::commandPrefix("") << e.what() << "\n";
    // Must stay last: placed earlier, it would take any exception type derived from std::exception
    // before its own handler.
    return app::kRefused;
  } catch (const std::exception& e) {
    std::cerr << texts::unforeseenFailure(e.what()) << "\n";
    return app::kRefused;
  }
}
