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
namespace fs = std::filesystem;

// A complete period for the tests that need the run to reach the calculation. The refusal cases
// mostly leave it out, because their command line is expected to fail before a period matters.
const std::vector<std::string> kPeriod = {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"};

// std::vector has no + of its own. The left side is taken by value, so the caller's vector keeps
// its contents while the copy grows. A bare braced list cannot be an operand of +, which is why
// the calls spell out std::vector<std::string>{...} on the left.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// GoogleTest builds a new fixture object for each test, so each starts from its own folder with a
// 12-employee empresa.db, and a run in one test does not alter the data of another.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto r = f.run({"demo", "empresa.db", "--empleados", "12"});
    // A fatal failure in SetUp keeps GoogleTest from entering the test body, so no test goes on
    // without its database.
    ASSERT_EQ(r.status, 0) << r.err;
  }
  Folder f;
};

TEST_F(Run, RefusesBadInputWithOneMessageAndWritesNothing) {
  // Written before the folder's names are taken below, so that it belongs to both lists. It gives
  // the case of a file that exists but is no database; nada.db is the case of a file that does not
  // exist.
  apptest::writeFile(f / "notes.txt", "just some text, not a database\n");
  struct Case {
    std::vector<std::string> args;
    const char* expected;          // part of the message
    // The cases that give two values leave this null, and the variable is then not set for their
    // run.
    const char* espera = nullptr;  // RETEFUENTE_ESPERA, when set
  };
  // One character over the limit of 60 that the message states, so an off-by-one in the length
  // check shows up.
  const std::string longPath(61, 'x');
  // Each args is the whole command line, including the order, so that a wrong order and a missing
  // BD fit in the same table. Several values sit right at the edge of their range: 0 and 86401 for
  // 1 to 86400, 13 for the months, 31 characters where 30 fit.
  const Case cases[] = {
      {{"run", "empresa.db", "--desde", "2014-02-30"},
       "--desde '2014-02-30' no es una fecha; escríbala como AAAA-MM-DD"},
      {{"run", "empresa.db", "--hasta", "30/11/2014"}, "--hasta '30/11/2014' no es una fecha"},
      {{"run", "empresa.db", "--copias", "dos"}, "--copias 'dos' no es un número entero de 1 a 999"},
      {{"run", "empresa.db", "--copias", "0"}, "--copias '0' no es un número entero de 1 a 999"},
      {{"run", "empresa.db", "--mes", "13"}, "--mes '13' no es un número de 1 a 12"},
      {{"run", "empresa.db", "--ano", "14"}, "--ano '14' no es un año de cuatro cifras"},
      {{"run", "empresa.db", "--salida", longPath}, "tiene 61 caracteres, y caben hasta 60 (SYF:TMPFILE)"},
      {{"run", "empresa.db", "--salida", "nowhere/retencion"}, "la carpeta nowhere no existe"},
      {{"run", "empresa.db", "--impresora", std::string(31, 'p')}, "caben hasta 30 (SYF:GENPRINT)"},
      {{"run", "empresa.db", "--destino", "Impresoras"}, "--destino 'Impresoras' no es un destino"},
      {{"run", "empresa.db", "--fuente", "Arial,grande"}, "--fuente TAMAÑO 'grande' no es un número entero"},
      {{"run", "empresa.db", "--sigue-mostrando", "quizas"}, "--sigue-mostrando 'quizas' no es si ni no"},
      {{"run", "empresa.db", "--al-detener", "nunca"}, "--al-detener 'nunca' no es terminar ni seguir"},
      {{"run", "empresa.db", "--imprimir", "--no-imprimir"}, "--imprimir y --no-imprimir se contradicen"},
      {{"run", "empresa.db", "--desde"}, "a la opción --desde le falta su valor"},
      {{"run", "empresa.db", "--todo"}, "la opción --todo no existe"},
      {{"run", "empresa.db", "otro.db"}, "sobra 'otro.db' (uso: retefuente run BD [opciones])"},
      {{"run"}, "falta BD"},
      {{"run", "notes.txt"}, "notes.txt"},
      {{"run", "nada.db"}, "nada.db"},
      {{"run", "empresa.db", "--concepto", "XYZ"}, "el concepto 'XYZ' no está en la tabla CPT"},
      {{"correr", "empresa.db"}, "'correr' no es una orden"},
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
  // The contents and the list of names are both kept: the first shows a change inside the
  // database, the second a file that a refused run created, such as an empty nada.db or an output.
  const std::string before = apptest::readFile(f / "empresa.db");
  const auto names = f.names();
  for (const Case& c : cases) {
    // Set for this one run and removed right after it; left in place, the value would make the
    // following cases fail with the message about RETEFUENTE_ESPERA instead of their own.
    if (c.espera) ::setenv("RETEFUENTE_ESPERA", c.espera, 1);
    const auto r = f.run(c.args);
    ::unsetenv("RETEFUENTE_ESPERA");
    EXPECT_EQ(r.status, 2) << c.expected;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // Exactly one newline means one message on one line: a second complaint or a usage text after
    // it would raise the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Compared once after the loop, so a difference here says that some case wrote, not which one.
  EXPECT_EQ(apptest::readFile(f / "empresa.db"), before);
  EXPECT_EQ(f.names(), names);
  EXPECT_EQ(apptest::readFile(f / "notes.txt"), "just some text, not a database\n");
}

// A print service on PATH that answers as CUPS' lpstat does in the C locale
// (-r: whether its scheduler is running; -e: its destinations, one a line)
// and whose lp writes its arguments, one a line, into lp.args. Another PATH
// (the test's own) comes back when it goes.
class PrintService {
 public:
  // PATH has to be set, since a std::string cannot be made from the null that getenv would return.
  // The bin folder replaces PATH instead of being put in front of it, so a real lpstat or lp
  // cannot answer; the scripts get by with /bin/sh by its full path and the shell's own commands.
  // Other tools looked up on PATH, such as pdftotext, are out of reach while the object lives.
  PrintService(const Folder& f, bool running) : args_(f / "lp.args"), oldPath_(std::getenv("PATH")) {
    fs::create_directories(f.path() / "bin");
    // Only the answer to -r depends on running; -e lists Oficina and Planta_2 either way. A
    // stopped service therefore still offers a list that lacks Bodega, and the run must go by the
    // scheduler's state.
    apptest::writeFile(f.path() / "bin" / "lpstat", std::string("#!/bin/sh\ncase \"$1\" in\n") +
                                                        "-r) echo 'scheduler is " + (running ? "" : "not ") +
                                                        "running' ;;\n-e) printf 'Oficina\\nPlanta_2\\n' ;;\n"
                                                        "*) exit 1 ;;\nesac\n");
    // The script appends, so the arguments of several calls pile up in lp.args; a test that prints
    // twice has to remove the file in between. Quoting "$@" keeps an argument with spaces on one
    // line.
    apptest::writeFile(f.path() / "bin" / "lp",
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + args_ + "'; done\n");
    // A file written as plain text has no execute permission, and without it the lookup on PATH
    // would not run the scripts.
    for (const char* tool : {"lpstat", "lp"}) fs::permissions(f.path() / "bin" / tool, fs::perms::owner_all);
    ::setenv("PATH", (f.path() / "bin").c_str(), 1);
  }
  ~PrintService() { ::setenv("PATH", oldPath_.c_str(), 1); }
  std::string lpArguments() const { return apptest::readFile(args_); }

 private:
  std::string args_, oldPath_;
};

// What would be taken and then quietly mean something else is refused,
// before anything is opened: a destination none of the five (the preview
// alone), a period that ends before it starts (an empty report), a printer
// the running print service does not know.
TEST_F(Run, RefusesInputsThatWouldBeIgnored) {
  // Made before the names are listed, so that what it adds to the folder is in both lists and does
  // not count as something the run wrote.
  const PrintService service(f, true);
  struct Case {
    std::vector<std::string> args;
    const char* expected;  // the whole message
  };
  // These args hold only the options; the loop puts run and empresa.db in front.
  const Case cases[] = {
      {{"--destino", "Pantala"},
       "retefuente run: --destino 'Pantala' no es un destino; los destinos son Pantalla, Impresora, Disco, Archivo y "
       "MetaFile (Disco se escribe así, con mayúscula; los demás sin importar las mayúsculas)\n"},
      {{"--destino", "disco"},
       "retefuente run: --destino 'disco' no es un destino; los destinos son Pantalla, "
       "Impresora, Disco, Archivo y MetaFile (Disco se escribe así, con mayúscula; los demás "
       "sin importar las mayúsculas)\n"},
      {{"--desde", "2014-11-30", "--hasta", "2013-12-01"},
       "retefuente run: --desde '2014-11-30' es posterior a --hasta '2013-12-01': el período va de --desde a "
       "--hasta; dé primero el día más temprano\n"},
      {{"--impresora", "Bodega"},
       "retefuente run: --impresora 'Bodega': el servicio de impresión no conoce esa impresora; conoce Oficina y "
       "Planta_2 (lpstat -e)\n"},
  };
  const std::string before = apptest::readFile(f / "empresa.db");
  const auto names = f.names();
  for (const Case& c : cases) {
    const auto r = f.run(std::vector<std::string>{"run", "empresa.db"} + c.args);
    EXPECT_EQ(r.status, 2) << c.expected;
    // Equality, not a search: any further text on stderr, before or after the message, fails the
    // case.
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(apptest::readFile(f / "empresa.db"), before);
  EXPECT_EQ(f.names(), names);
}

// The five destinations as the run reads them are taken, as is a period of
// one day; --impresora is the printer the report is printed on, whatever
// the destination (compared without regard to case by the print service),
// and any name is taken when the print service cannot tell.
TEST_F(Run, TakesEveryDestinationAndThePrinterGiven) {
  // Four names are accepted in whatever case, while Disco is given exactly as written. --desde
  // equals --hasta here, so the period check may refuse only a start strictly later than the end.
  // --sigue-mostrando answers its question in advance.
  for (const char* destino : {"Pantalla", "IMPRESORA", "Disco", "archivo", "metafile"}) {
    const auto r = f.run({"run", "empresa.db", "--desde", "2014-11-30", "--hasta", "2014-11-30", "--destino", destino,
                          "--salida", "r", "--sigue-mostrando", "no"});
    EXPECT_EQ(r.status, 0) << destino << ": " << r.err;
  }
  {
    // The inner block ends the service's life, and its destructor restores PATH before the next
    // one is made.
    const PrintService service(f, true);
    const auto r = f.run(std::vector<std::string>{"run", "empresa.db", "--destino", "Impresora", "--impresora",
                                                  "oficina", "--imprimir", "--salida", "r", "--sigue-mostrando", "no"} +
                         kPeriod);
    EXPECT_EQ(r.status, 0) << r.err;
    // The name goes to lp as typed, oficina, not as the service lists it, Oficina. The -- ends
    // lp's options, so the file name after it cannot be read as one.
    EXPECT_EQ(service.lpArguments(), "-d\noficina\n-n\n1\n--\nr.pdf\n");
    EXPECT_NE(r.err.find("El reporte se envió a la impresora 'oficina' (1 copia)"), std::string::npos) << r.err;
  }
  // Otherwise the next lp call would append to these lines and the exact comparison below would
  // fail.
  fs::remove(f / "lp.args");
  {
    // With the scheduler running, Bodega is refused, as the test above shows; here the same name
    // must go through to lp unchanged.
    const PrintService stopped(f, false);
    const auto r = f.run(std::vector<std::string>{"run", "empresa.db", "--destino", "Pantalla", "--impresora", "Bodega",
                                                  "--imprimir", "--salida", "r", "--sigue-mostrando", "no"} +
                         kPeriod);
    EXPECT_EQ(r.status, 0) << "no scheduler: the name cannot be checked: " << r.err;
    EXPECT_EQ(stopped.lpArguments(), "-d\nBodega\n-n\n1\n--\nr.pdf\n");
  }
}

TEST_F(Run, ACancelledDialogChangesNothing) {
  const std::string before = apptest::readFile(f / "empresa.db");
  // Archivo is chosen because a run that went ahead would write an export file, which the list of
  // names would then show.
  const auto r = f.run(std::vector<std::string>{"run", "empresa.db", "--cancelar", "--destino", "Archivo"} + kPeriod);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(apptest::readFile(f / "empresa.db"), before) << "byte for byte";
  EXPECT_EQ(f.names(), (std::vector<std::string>{"empresa.db"})) << "no output file, no journal left";
}

// The report's text, as pdftotext lays it out.
std::string pdfText(const std::string& path) {
  std::string text;
  // If the command cannot start or fails, the result is empty text. A check that something is
  // absent would then pass for nothing, so callers should first look for text that must be there.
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
  // Two digits, a point, two digits, a point and four digits take 10 characters, plus the closing
  // null: 11 of the 16.
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

TEST_F(Run, RunsTheDemoAndHandsOverTheGlobals) {
  // --ano is left out, so the year 2014 in the report has to come from --hasta. --periodo is given
  // as 2 and expected as 02.
  const auto r =
      f.run({"run",     "empresa.db", "--desde",   "2013-12-01", "--hasta",           "2014-11-30", "--destino",
             "archivo", "--salida",   "out",       "--empresa",  "Empresa de Prueba", "--usuario",  "auditor",
             "--mes",   "11",         "--periodo", "2",          "--sigue-mostrando", "si"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Sigue Mostrando?"), std::string::npos) << "answered in advance: not shown";
  // Archivo in any case is the export destination, named from --salida.
  const std::string exported = apptest::readFile(f / "out.syt");
  // rfind with position 0 can match only at the very start, so this asks whether the export begins
  // with its heading line.
  EXPECT_EQ(exported.rfind("EMPLEADO,NOMBRE,", 0), 0u) << exported;
  // The report's header shows the globals: GLO:EMPRESA, GLO:USUARIO, GLO:ANO,
  // GLO:MES and GLO:PRD, GLO:FECHA, and the UVT of SYF:ANO, the year of --hasta.
  const std::string report = pdfText(f / "out.pdf");
  // The gaps in the year, month and period text are the spaces pdftotext puts between columns, so
  // a change in the report's layout can break this match too.
  for (const std::string& shown :
       {std::string("Empresa de Prueba"), std::string("auditor"), std::string("2014   11      02"),
        "Fecha : " + todayText(), std::string("27,485.00")})
    EXPECT_NE(report.find(shown), std::string::npos) << shown << " in\n" << report.substr(0, 1200);
  // SYF:CNFOPCION reaches the trace's start lines.
  const auto version = f.run({"--version"});
  // Only the first line of the version text is used; if it had no newline, find would give npos
  // and substr the whole text.
  const std::string name = version.out.substr(0, version.out.find('\n'));
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) FROM RRU WHERE TEXTO LIKE '%" + name + "%'"), "1") << name;

  // --ano chooses the year of the UVT value.
  ASSERT_EQ(f.run({"run", "empresa.db", "--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2015", "--salida",
                   "out2"})
                .status,
            0);
  // The period is the same as before and only --ano differs, so 28,279.00 in place of 27,485.00
  // shows that --ano wins over the year of --hasta. The first check also makes sure there is text,
  // without which the second would mean nothing.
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
  EXPECT_NE(ended.err.find("la aplicación se terminó en un mensaje de parada"), std::string::npos) << ended.err;

  // The same filter fails in the same way, yet the status is 0: status 1 stands for having ended
  // at the stop message, not for the failed query.
  const auto goesOn =
      f.run(std::vector<std::string>{"run", "empresa.db", "--filtro", "NO_SUCH_COLUMN = 1", "--al-detener", "seguir"} +
            kPeriod);
  EXPECT_EQ(goesOn.status, 0) << goesOn.err;
}

TEST_F(Run, FailedEmployeeUpdatesExitWith3AndAreListed) {
  // The trigger is stored in the database file, so it also acts on the connection the run opens
  // itself, and each UPDATE of EMP fails while reading still works.
  Db(f / "empresa.db")
      .exec("CREATE TRIGGER no_updates BEFORE UPDATE ON EMP BEGIN SELECT RAISE(ABORT, 'EMP is read-only'); END");
  const auto r = f.run(std::vector<std::string>{"run", "empresa.db"} + kPeriod);
  // 3 and not 1: the run carried on past the failed updates and reported them at the end.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("registros de empleado no se pudieron actualizar"), std::string::npos) << r.err;
}

// No fixture, because help must work without any database in the folder.
TEST(RunHelp, ListsEveryOptionAndTheExitStatuses) {
  Folder f;
  const auto r = f.run({"run", "--help"});
  ASSERT_EQ(r.status, 0);
  // Each option is looked for between a newline with two spaces and another newline, so it must
  // fill a line of its own; --no-imprimir cannot stand in for --imprimir, nor a mention inside a
  // description.
  for (const char* option : {"--desde FECHA",
                             "--hasta FECHA",
                             "--ano AAAA",
                             "--mes MM",
                             "--periodo PP",
                             "--concepto CÓDIGO",
                             "--filtro SQL",
                             "--empresa TEXTO",
                             "--usuario TEXTO",
                             "--tipo-nomina T",
                             "--clase-nomina C",
                             "--destino NOMBRE",
                             "--salida RUTA",
                             "--impresora NOMBRE",
                             "--copias N",
                             "--fuente TIPO[,TAMAÑO[,COLOR[,ESTILO]]]",
                             "--horizontal",
                             "--cancelar",
                             "--imprimir",
                             "--no-imprimir",
                             "--sigue-mostrando si|no",
                             "--al-detener terminar|seguir",
                             "--limite-filtro SEGUNDOS"})
    EXPECT_NE(r.out.find(std::string("\n  ") + option + "\n"), std::string::npos) << option;
  for (const char* status :
       {"\n  0  ", "\n  1  run: la aplicación se terminó en un mensaje de parada", "\n  2  rechazado", "\n  3  run: "})
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
  // These orders answer --help with 0 even though their other arguments are missing.
  for (const char* command : {"init", "demo", "plantilla", "import", "traza", "verificar"})
    EXPECT_EQ(f.run({command, "--help"}).status, 0) << command;
  EXPECT_NE(f.run({"--help"}).out.find("retefuente import BD TABLA ARCHIVO"), std::string::npos);
}

}  // namespace
