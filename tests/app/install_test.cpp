// The install: `cmake --install` of this build into a prefix of its own
// gives a command that runs from any folder with what it finds relative to
// itself (its libraries through a relative RPATH, the add-on, the data and
// the template), and whose page images libwmf's own tools open without a
// font map of the user's.
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Folder;
namespace fs = std::filesystem;

// Runs a shell command in `folder`, without the library path of the build;
// its status, and its standard output and error together.
apptest::Result shell(const fs::path& folder, const std::string& command) {
  const fs::path out = folder / ".salida";
  const std::string line =
      "cd '" + folder.string() + "' && env -u LD_LIBRARY_PATH " + command + " > '" + out.string() + "' 2>&1";
  apptest::Result r;
  const int status = std::system(line.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = apptest::readFile(out);
  fs::remove(out);
  return r;
}

TEST(Install, TheInstalledCommandRunsTheDemoFromAnyFolder) {
  Folder f;
  const fs::path build = fs::path(RETEFUENTE_BINARY).parent_path();
  const fs::path prefix = f.path() / "prefijo";
  auto r = shell(f.path(), "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* file :
       {"bin/retefuente", "lib/retefuente/libSRFSM.so", "lib/retefuente/libretefuente_host.so",
        "lib/retefuente/libretefuente_host_api.so", "share/retefuente/uvt.csv", "share/retefuente/tax_tables.csv",
        "share/retefuente/plantilla/EMP.csv", "share/doc/retefuente/README.md", "share/doc/retefuente/datos.md"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  r = shell(f.path(), "readelf -d '" + (prefix / "bin/retefuente").string() + "'");
  EXPECT_NE(r.out.find("[$ORIGIN/../lib/retefuente]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(build.string()), std::string::npos) << "no path of the build: " << r.out;

  const fs::path work = f.path() / "trabajo";
  fs::create_directories(work);
  const std::string command = (prefix / "bin/retefuente").string();
  r = shell(work, command + " demo empresa.db --empleados 20");
  ASSERT_EQ(r.status, 0) << r.out;
  r = shell(work, command +
                      " run empresa.db --desde 2013-12-01 --hasta 2014-11-30 --destino MetaFile --salida pagina "
                      "--no-imprimir");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::is_regular_file(work / "pagina001.wmf"));
  // libwmf's tool with the fonts scripts/setup.sh installs, and no font map.
  r = shell(work, "HOME='" + work.string() + "' wmf2svg -o pagina001.svg pagina001.wmf");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(apptest::readFile(work / "pagina001.svg").find("<svg"), std::string::npos);
  r = shell(work, command + " plantilla mi-empresa");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(apptest::readFile(work / "mi-empresa/EMP.csv"),
            apptest::readFile(prefix / "share/retefuente/plantilla/EMP.csv"));
}

}  // namespace
