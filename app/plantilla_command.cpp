// `retefuente plantilla DIR [--forzar]`: the template of a company's data,
// one CSV file per table named after its table, and a LEAME.txt with the
// commands that load and compute it. The files are the data folder's
// plantilla/ (data/plantilla in the sources, installed with the program),
// copied as they are: the template company lives there and nowhere else.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/reference_data.h"
#include "platform/texts/plantilla.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The order LEAME.txt lists the tables in: what the others name first.
constexpr const char* kOrder[] = {"TNM", "CPT", "AGRUPACIONES", "PARAMETROS", "PRF",
                                  "VSY", "EMP", "VARIABLES",    "MOVIMIENTOS"};

size_t rank(const std::string& table) {
  const auto at = std::find(std::begin(kOrder), std::end(kOrder), table);
  return static_cast<size_t>(at - std::begin(kOrder));
}

// The template's tables: the .csv files of its folder, by their names.
std::vector<std::string> templateTables(const fs::path& folder) {
  std::vector<std::string> tables;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ".csv") tables.push_back(e.path().stem().string());
  std::sort(tables.begin(), tables.end(),
            [](const std::string& a, const std::string& b) { return rank(a) != rank(b) ? rank(a) < rank(b) : a < b; });
  return tables;
}

}  // namespace

int plantillaCommand(const std::vector<std::string>& words) {
  const Arguments args("plantilla", words, {}, {"--forzar"});
  args.expectPositional({"CARPETA"});
  const std::string& dir = args.positional()[0];
  const fs::path source = fs::path(dataFolder()) / "plantilla";
  const std::vector<std::string> tables = templateTables(source);
  if (tables.empty()) throw Refused(texts::plantillaNoData(source.string()));

  std::error_code ec;
  const fs::path target(dir);
  if (fs::exists(target, ec) && !fs::is_directory(target, ec)) throw Refused(texts::plantillaNotAFolder(dir));
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) throw Refused(texts::plantillaFolderMissing(parent.string(), dir));
  std::vector<std::string> names;
  names.reserve(tables.size() + 1);
  for (const std::string& t : tables) names.push_back(t + ".csv");
  names.push_back("LEAME.txt");
  if (!args.has("--forzar"))
    for (const std::string& n : names)
      if (fs::exists(fs::symlink_status(target / n, ec)))
        throw Refused(texts::plantillaWouldReplace((target / n).string()));

  fs::create_directory(target, ec);
  if (ec) throw Refused(texts::plantillaCannotWrite(dir, ec.message()));
  for (const std::string& t : tables) {
    const fs::path to = target / (t + ".csv");
    fs::copy_file(source / (t + ".csv"), to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw Refused(texts::plantillaCannotWrite(to.string(), ec.message()));
  }
  const fs::path readme = target / "LEAME.txt";
  std::ofstream out(readme, std::ios::binary | std::ios::trunc);
  out << texts::plantillaReadme(dir, tables);
  out.close();
  if (!out) throw Refused(texts::plantillaCannotWrite(readme.string(), texts::systemError(errno)));
  std::cout << texts::plantillaWritten(dir, tables.size()) << "\n";
  return kDone;
}

}  // namespace app
