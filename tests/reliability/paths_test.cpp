// No path or command is built from data: the output path SYF:TMPFILE and the
// printer's name reach the file system and the print service as arguments,
// never through a shell. Names with blanks, quotes, shell syntax or leading
// dashes give exactly the files they name; a name the page-image index
// cannot list is refused before anything is written; a printer named like an
// option reaches lp as one argument, the printer's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/command.h"

namespace {

namespace fs = std::filesystem;
using apptest::Folder;

const std::vector<std::string> kPeriod = {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"};

// Sets an environment variable for the life of the object (the command
// inherits the test's environment).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    const apptest::Result r = folder_.run({"demo", "nomina.db", "--empleados", "3", "--sin-traza"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A print service of the test's own: it keeps its arguments, one per
    // NUL-ended piece, and whether the file it was given exists.
    fs::create_directories(folder_.path() / "bin");
    apptest::writeFile(folder_.path() / "bin" / "lp",
                       "#!/bin/sh\n"
                       "dir=$(dirname \"$0\")\n"
                       "printf '%s\\0' \"$@\" > \"$dir/lp.argv\"\n"
                       "for last; do :; done\n"
                       "if [ -f \"$last\" ]; then echo present > \"$dir/lp.file\"; fi\n"
                       "echo 'request id is falsa-1'\n");
    fs::permissions(folder_.path() / "bin" / "lp", fs::perms::owner_all);
  }

  apptest::Result runWith(std::vector<std::string> options) {
    std::vector<std::string> args = {"run", "nomina.db"};
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    args.insert(args.end(), options.begin(), options.end());
    return folder_.run(args);
  }
  // The names the run left in the folder besides the database and the fake
  // print service; they are removed for the next case.
  std::set<std::string> takeOutputs() {
    std::set<std::string> out;
    for (const std::string& n : folder_.names()) {
      if (n == "nomina.db" || n == "bin") continue;
      out.insert(n);
      fs::remove(folder_.path() / n);
    }
    return out;
  }
  std::vector<std::string> lpArguments() {
    const std::string all = apptest::readFile(folder_.path() / "bin" / "lp.argv");
    std::vector<std::string> args;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\0', at);
      args.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }

  Folder folder_;
};

const char* const kNames[] = {
    "a b", "it's", "-x", "--x", "say \"hi\"", "$(touch pwned)", "`touch pwned`", "a;touch pwned", "*", "ñandú, 2014",
};

TEST_F(OutputPaths, EachNameGivesExactlyItsFiles) {
  struct Destination {
    const char* name;
    std::vector<std::string> extra;
    std::vector<std::string> suffixes;  // the files made, after the name
  };
  const Destination destinations[] = {
      {"Archivo", {"--no-imprimir"}, {".pdf", ".syt"}},
      {"MetaFile", {"--no-imprimir"}, {".pdf", ".wsy", "001.wmf"}},
      {"Disco", {"--imprimir"}, {"", ".pdf"}},
  };
  for (const Destination& d : destinations) {
    for (const char* name : kNames) {
      std::vector<std::string> options = {"--destino", d.name, "--salida", name};
      options.insert(options.end(), d.extra.begin(), d.extra.end());
      const apptest::Result r = runWith(options);
      EXPECT_EQ(r.status, 0) << d.name << " '" << name << "'\n" << r.err;
      std::set<std::string> want;
      for (const std::string& s : d.suffixes) want.insert(name + s);
      if (std::string(d.name) == "MetaFile") {
        // The index names the page image as it was written.
        const std::string index = apptest::readFile(folder_.path() / (std::string(name) + ".wsy"));
        EXPECT_NE(index.find("\r\n" + std::string(name) + "001.wmf\r\n"), std::string::npos) << name << ": " << index;
      }
      if (std::string(d.name) == "Disco") {
        EXPECT_NE(r.err.find("El reporte se imprimió en el archivo " + std::string(name) + "\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(apptest::readFile(folder_.path() / name),
                  apptest::readFile(folder_.path() / (std::string(name) + ".pdf")));
      }
      EXPECT_EQ(takeOutputs(), want) << d.name << " '" << name << "'";
    }
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "pwned"));
}

TEST_F(OutputPaths, AFolderWithBlanksAndALeadingDash) {
  fs::create_directories(folder_.path() / "-d salida");
  const apptest::Result r = runWith({"--destino", "Archivo", "--salida", "-d salida/it's -n 2", "--no-imprimir"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder_.path() / "-d salida" / "it's -n 2.syt"));
  EXPECT_TRUE(fs::exists(folder_.path() / "-d salida" / "it's -n 2.pdf"));
}

// A line break would split the page-image index's line in two: refused
// before anything is written.
TEST_F(OutputPaths, ALineBreakInTheNameIsRefused) {
  for (const char* name : {"a\nb", "a\rb"}) {
    const apptest::Result r = runWith({"--destino", "MetaFile", "--salida", name, "--no-imprimir"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--salida no puede tener un salto de línea"), std::string::npos) << r.err;
    EXPECT_EQ(takeOutputs(), std::set<std::string>{});
  }
}

// The printer is the print service's default printer for 'Impresora' and
// 'Pantalla'; named like an option, it reaches lp after -d as one argument,
// and the file after "--".
TEST_F(OutputPaths, APrinterNamedLikeAnOptionIsOneArgumentOfLp) {
  const ScopedEnv path("PATH", (folder_.path() / "bin").string() + ":" + std::getenv("PATH"));
  const ScopedEnv printer("LPDEST", "-o foo");
  const apptest::Result r = runWith({"--destino", "Impresora", "--salida", "-n 5 x", "--imprimir", "--copias", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lpArguments(), (std::vector<std::string>{"-d", "-o foo", "-n", "2", "--", "-n 5 x.pdf"}));
  EXPECT_EQ(apptest::readFile(folder_.path() / "bin" / "lp.file"), "present\n");
  EXPECT_NE(r.err.find("El reporte se envió a la impresora '-o foo' (2 copias)"), std::string::npos) << r.err;
}

// 'Disco' prints to the file SYF:TMPFILE, whatever the printer's name: the
// print service is not called.
TEST_F(OutputPaths, DiscoWithAPrinterNamedLikeAnOptionWritesItsFile) {
  const ScopedEnv path("PATH", (folder_.path() / "bin").string() + ":" + std::getenv("PATH"));
  const apptest::Result r =
      runWith({"--destino", "Disco", "--impresora", "-o foo", "--salida", "--salida", "--imprimir"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(folder_.path() / "bin" / "lp.argv"));
  EXPECT_EQ(takeOutputs(), (std::set<std::string>{"--salida", "--salida.pdf"}));
}

}  // namespace
