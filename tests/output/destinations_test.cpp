// Each destination end to end through `retefuente run` on a small made-up
// company: which files each one leaves, read back with pdftotext and
// wmf2svg, and printing through a print service that is there, fails or is
// missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/output/readers.h"

namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The demo database is built once and shared by the whole suite, while gtest makes a new fixture
// object for each test. So out starts as an empty folder, and files() lists what that one test
// left there.
struct Destinations : ::testing::Test {
  static void SetUpTestSuite() {
    database = new readers::TempDir;
    // readers::run leaves status alone when the command cannot be started, so starting from -1
    // makes that case fail the check below as well.
    int status = -1;
    readers::run(std::string(RETEFUENTE_BINARY) + " demo " + readers::quote(*database / "demo.db") +
                     " --empleados 3 --sin-traza 2>&1",
                 &status);
    ASSERT_EQ(0, status);
  }
  // Deleting the TempDir removes its folder with demo.db in it.
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }

  // Runs the calculation with these options; its standard error in `err`.
  int run(const std::string& options, const std::string& env = {}) {
    int status = -1;
    // The text in env stands before the program, so the shell takes it as variable assignments for
    // this one command; callers quote its values themselves. Standard output and standard error
    // both end up in err, and input from /dev/null gives end of file at once instead of waiting at
    // a terminal.
    err = readers::run(env + " " + RETEFUENTE_BINARY + " run " + readers::quote(*database / "demo.db") +
                           " --desde 2013-12-01 --hasta 2014-11-30 --ano 2014 --salida " + readers::quote(out / "rep") +
                           " " + options + " 2>&1 </dev/null",
                       &status);
    return status;
  }
  // The names are sorted because a directory iterator promises no order. Subfolders are listed
  // too.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static readers::TempDir* database;
  readers::TempDir out;
  std::string err;
};
readers::TempDir* Destinations::database = nullptr;

TEST_F(Destinations, PantallaLeavesThePreviewOnly) {
  // With this PATH the program finds no print command. The variable holds for that command alone,
  // so pdftotext is still found below. The exit status is left unchecked here.
  run("--destino Pantalla --imprimir", "PATH=/nonexistent");
  EXPECT_EQ(std::vector<std::string>{"rep.pdf"}, files());
  const std::string text = readers::pdfText(out / "rep.pdf");
  EXPECT_THAT(text, HasSubstr("Cálculo Semestral de Retención en la Fuente"));
  EXPECT_THAT(text, HasSubstr("E000001"));
  // Printing found no print service: said so, and the preview stays.
  EXPECT_THAT(err, HasSubstr("el servicio de impresión no está disponible"));
}

TEST_F(Destinations, DiscoPrintsIntoTheOutputFile) {
  ASSERT_EQ(0, run("--destino Disco --imprimir"));
  EXPECT_EQ((std::vector<std::string>{"rep", "rep.pdf"}), files());
  const std::string text = readers::pdfText(out / "rep");
  EXPECT_THAT(text, HasSubstr("E000001"));
  // The output file has no extension but is the same PDF as the preview, byte for byte.
  EXPECT_EQ(readers::fileBytes(out / "rep.pdf"), readers::fileBytes(out / "rep"));
}

TEST_F(Destinations, DiscoWithoutPrintingWritesNoOutputFile) {
  ASSERT_EQ(0, run("--destino Disco --no-imprimir"));
  EXPECT_EQ(std::vector<std::string>{"rep.pdf"}, files());
}

TEST_F(Destinations, ArchivoInAnyCapitalsWritesTheExportFile) {
  ASSERT_EQ(0, run("--destino ARCHIVO --no-imprimir"));
  EXPECT_EQ((std::vector<std::string>{"rep.pdf", "rep.syt"}), files());
  const std::string syt = readers::fileBytes(out / "rep.syt");
  // A position of 0 means the file starts with the header, with no mark or blank line before it.
  EXPECT_EQ(0u, syt.find("EMPLEADO,NOMBRE,PROCEDIMIENTO ANTERIOR,")) << syt;
  EXPECT_THAT(syt, HasSubstr("\r\nE000001,"));
  EXPECT_EQ("\r\n", syt.substr(syt.size() - 2));
}

TEST_F(Destinations, MetaFileKeepsNumberedPageImagesAndTheirIndex) {
  ASSERT_EQ(0, run("--destino metafile --no-imprimir"));
  // In byte order '.' comes before '0', which puts rep.wsy ahead of rep001.wmf. Three employees
  // fit on one page, hence one image.
  EXPECT_EQ((std::vector<std::string>{"rep.pdf", "rep.wsy", "rep001.wmf"}), files());
  EXPECT_EQ(
      "#REPORT,AT(344,2302,9333,8188),PAPER(256,10000,11000)#DETAIL,AT(,,,146)\r\n" + (out / "rep001.wmf") + "\r\n",
      readers::fileBytes(out / "rep.wsy"));
  int status = -1;
  const std::string svg = readers::wmfSvg(out / "rep001.wmf", &status);
  ASSERT_EQ(0, status);
  EXPECT_THAT(svg, HasSubstr("E000001"));
}

TEST_F(Destinations, ImpresoraSendsThePreviewToThePrintService) {
  const std::string bin = out / "bin";
  fs::create_directory(bin);
  const std::string log = out / "bin/args";
  // The script plays the print command and appends each argument on its own line, so the check
  // sees where one argument ends and the next starts. The unnamed stream closes at the end of the
  // statement, so the script is complete before it is made executable and run.
  std::ofstream(bin + "/lp") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " << readers::quote(log)
                             << "; done\n";
  ::chmod((bin + "/lp").c_str(), 0755);
  // The printer is the print service's default one, here named by LPDEST
  // (--impresora names the printer of 'Disco').
  ASSERT_EQ(
      0, run("--destino Impresora --copias 2 --imprimir", "LPDEST=Oficina PATH=" + readers::quote(bin) + ":\"$PATH\""));
  EXPECT_EQ("-d\nOficina\n-n\n2\n--\n" + (out / "rep.pdf") + "\n", readers::fileBytes(log));
}

}  // namespace
