// `retefuente run`: what the command itself does around the procedure: the
// options it refuses before anything is written, the cancelled dialog that
// changes nothing, the globals it hands over, and the exit statuses. The
// calculation is tested with the program's folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

const std::vector<std::string> kPeriod = {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto r = f.run({"demo", "empresa.db", "--empleados", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  Folder f;
};

TEST_F(Run, RefusesBadInputWithOneMessageAndWritesNothing) {
  apptest::writeFile(f / "notes.txt", "just some text, not a database\n");
  struct Case {
    std::vector<std::string> args;
    const char* expected;          // part of the message
    const char* espera = nullptr;  // RETEFUENTE_ESPERA, when set
  };
  const std::string longPath(61, 'x');
  const Case cases[] = {
      {{"run", "empresa.db", "--desde", "2014-02-30"}, "--desde '2014-02-30' is not a date; expected an ISO date"},
      {{"run", "empresa.db", "--hasta", "30/11/2014"}, "--hasta '30/11/2014' is not a date"},
      {{"run", "empresa.db", "--copias", "dos"}, "--copias 'dos' is not a whole number from 1 to 999"},
      {{"run", "empresa.db", "--copias", "0"}, "--copias '0' is not a whole number from 1 to 999"},
      {{"run", "empresa.db", "--mes", "13"}, "--mes '13' is not a number from 1 to 12"},
      {{"run", "empresa.db", "--ano", "14"}, "--ano '14' is not a year of four digits"},
      {{"run", "empresa.db", "--salida", longPath}, "is 61 characters long; SYF:TMPFILE holds at most 60"},
      {{"run", "empresa.db", "--salida", "nowhere/retencion"}, "the folder nowhere does not exist"},
      {{"run", "empresa.db", "--impresora", std::string(31, 'p')}, "SYF:GENPRINT holds at most 30"},
      {{"run", "empresa.db", "--destino", "Impresoras"}, "SYF:DESTINO holds at most 9"},
      {{"run", "empresa.db", "--fuente", "Arial,grande"}, "--fuente SIZE 'grande' is not a whole number"},
      {{"run", "empresa.db", "--sigue-mostrando", "quizas"}, "--sigue-mostrando 'quizas' is neither si nor no"},
      {{"run", "empresa.db", "--al-detener", "nunca"}, "--al-detener 'nunca' is neither terminar nor seguir"},
      {{"run", "empresa.db", "--imprimir", "--no-imprimir"}, "--imprimir and --no-imprimir contradict"},
      {{"run", "empresa.db", "--desde"}, "option --desde needs a value"},
      {{"run", "empresa.db", "--todo"}, "unknown option --todo"},
      {{"run", "empresa.db", "otro.db"}, "unexpected argument 'otro.db'"},
      {{"run"}, "missing DB"},
      {{"run", "notes.txt"}, "notes.txt"},
      {{"run", "nada.db"}, "nada.db"},
      {{"run", "empresa.db", "--concepto", "XYZ"}, "el concepto 'XYZ' no está en la tabla CPT"},
      {{"correr", "empresa.db"}, "unknown command 'correr'"},
      {{"run", "empresa.db", "--limite-filtro", "0"},
       "--limite-filtro '0' no es un número entero de segundos de 1 a 86400"},
      {{"run", "empresa.db", "--limite-filtro", "cinco"}, "--limite-filtro 'cinco' no es un número entero"},
      {{"run", "empresa.db", "--limite-filtro", "86401"}, "--limite-filtro '86401' no es un número entero"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA 'dos' no es un número entero de segundos de 0 a 86400", "dos"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA '-1' no es un número entero", "-1"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA '1.5' no es un número entero", "1.5"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA '10s' no es un número entero", "10s"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA ' 5' no es un número entero", " 5"},
      {{"run", "empresa.db"}, "RETEFUENTE_ESPERA '86401' no es un número entero", "86401"},
  };
  const std::string before = apptest::readFile(f / "empresa.db");
  const auto names = f.names();
  for (const Case& c : cases) {
    if (c.espera) ::setenv("RETEFUENTE_ESPERA", c.espera, 1);
    const auto r = f.run(c.args);
    ::unsetenv("RETEFUENTE_ESPERA");
    EXPECT_EQ(r.status, 2) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(apptest::readFile(f / "empresa.db"), before);
  EXPECT_EQ(f.names(), names);
  EXPECT_EQ(apptest::readFile(f / "notes.txt"), "just some text, not a database\n");
}

TEST_F(Run, ACancelledDialogChangesNothing) {
  const std::string before = apptest::readFile(f / "empresa.db");
  const auto r = f.run(std::vector<std::string>{"run", "empresa.db", "--cancelar", "--destino", "Archivo"} + kPeriod);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(apptest::readFile(f / "empresa.db"), before) << "byte for byte";
  EXPECT_EQ(f.names(), (std::vector<std::string>{"empresa.db"})) << "no output file, no journal left";
}

// The report's text, as pdftotext lays it out.
std::string pdfText(const std::string& path) {
  std::string text;
  if (FILE* p = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

TEST_F(Run, RunsTheDemoAndHandsOverTheGlobals) {
  const auto r =
      f.run({"run",     "empresa.db", "--desde",   "2013-12-01", "--hasta",           "2014-11-30", "--destino",
             "archivo", "--salida",   "out",       "--empresa",  "Empresa de Prueba", "--usuario",  "auditor",
             "--mes",   "11",         "--periodo", "2",          "--sigue-mostrando", "si"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Sigue Mostrando?"), std::string::npos) << "answered in advance: not shown";
  // Archivo in any case is the export destination, named from --salida.
  const std::string exported = apptest::readFile(f / "out.syt");
  EXPECT_EQ(exported.rfind("EMPLEADO,NOMBRE,", 0), 0u) << exported;
  // The report's header shows the globals: GLO:EMPRESA, GLO:USUARIO, GLO:ANO,
  // GLO:MES and GLO:PRD, GLO:FECHA, and the UVT of SYF:ANO, the year of --hasta.
  const std::string report = pdfText(f / "out.pdf");
  for (const std::string& shown :
       {std::string("Empresa de Prueba"), std::string("auditor"), std::string("2014   11      02"),
        "Fecha : " + todayText(), std::string("27,485.00")})
    EXPECT_NE(report.find(shown), std::string::npos) << shown << " in\n" << report.substr(0, 1200);
  // SYF:CNFOPCION reaches the trace's start lines.
  const auto version = f.run({"--version"});
  const std::string name = version.out.substr(0, version.out.find('\n'));
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) FROM RRU WHERE TEXTO LIKE '%" + name + "%'"), "1") << name;

  // --ano chooses the year of the UVT value.
  ASSERT_EQ(f.run({"run", "empresa.db", "--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2015", "--salida",
                   "out2"})
                .status,
            0);
  const std::string report2015 = pdfText(f / "out2.pdf");
  EXPECT_NE(report2015.find("28,279.00"), std::string::npos) << report2015.substr(0, 1200);
  EXPECT_EQ(report2015.find("27,485.00"), std::string::npos);
}

TEST_F(Run, EndedAtAStopMessageExitsWith1) {
  // A filter that the database refuses: the employee query fails and the
  // stop message shows it; without a terminal and an answer, it ends.
  const auto ended = f.run(std::vector<std::string>{"run", "empresa.db", "--filtro", "NO_SUCH_COLUMN = 1"} + kPeriod);
  EXPECT_EQ(ended.status, 1) << ended.err;
  EXPECT_NE(ended.err.find("NO_SUCH_COLUMN"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find("the application was ended at a stop message"), std::string::npos) << ended.err;

  const auto goesOn =
      f.run(std::vector<std::string>{"run", "empresa.db", "--filtro", "NO_SUCH_COLUMN = 1", "--al-detener", "seguir"} +
            kPeriod);
  EXPECT_EQ(goesOn.status, 0) << goesOn.err;
}

TEST_F(Run, FailedEmployeeUpdatesExitWith3AndAreListed) {
  Db(f / "empresa.db")
      .exec("CREATE TRIGGER no_updates BEFORE UPDATE ON EMP BEGIN SELECT RAISE(ABORT, 'EMP is read-only'); END");
  const auto r = f.run(std::vector<std::string>{"run", "empresa.db"} + kPeriod);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("employee record(s) could not be updated"), std::string::npos) << r.err;
}

TEST(RunHelp, ListsEveryOptionAndTheExitStatuses) {
  Folder f;
  const auto r = f.run({"run", "--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* option : {"--desde DATE",
                             "--hasta DATE",
                             "--ano YYYY",
                             "--mes MM",
                             "--periodo PP",
                             "--concepto CODE",
                             "--filtro SQL",
                             "--empresa TEXT",
                             "--usuario TEXT",
                             "--tipo-nomina T",
                             "--clase-nomina C",
                             "--destino NAME",
                             "--salida PATH",
                             "--impresora NAME",
                             "--copias N",
                             "--fuente FACE[,SIZE[,COLOR[,STYLE]]]",
                             "--horizontal",
                             "--cancelar",
                             "--imprimir",
                             "--no-imprimir",
                             "--sigue-mostrando si|no",
                             "--al-detener terminar|seguir",
                             "--limite-filtro SEGUNDOS"})
    EXPECT_NE(r.out.find(std::string("\n  ") + option + "\n"), std::string::npos) << option;
  for (const char* status :
       {"\n  0  ", "\n  1  run: the application was ended at a stop message", "\n  2  refused", "\n  3  run: "})
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
  for (const char* command : {"init", "demo", "plantilla", "import", "traza", "verificar"})
    EXPECT_EQ(f.run({command, "--help"}).status, 0) << command;
  EXPECT_NE(f.run({"--help"}).out.find("retefuente import DB TABLE FILE"), std::string::npos);
}

}  // namespace
