// The help texts of `retefuente --help` and `retefuente COMMAND --help`.
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/run_options.h"
#include "platform/texts/revisar.h"

#ifndef RETEFUENTE_VERSION
#define RETEFUENTE_VERSION "0"
#endif

namespace app {

namespace {

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  done; for run: the procedure returned and every read and write of the database\n"
    "     succeeded\n"
    "     (bad data met, and export files, page images, the preview or printing that\n"
    "     failed, are listed on standard error; the preview PDF is kept)\n"
    "  1  run: the application was ended at a stop message (what was complete is kept);\n"
    "     verificar: la base de datos tiene daños\n"
    "  2  refused: a bad command line, a bad input file, or a database that cannot be used;\n"
    "     for run also another run of retefuente in progress on the same database (a run\n"
    "     waits up to 30 s for it, or RETEFUENTE_ESPERA seconds), o una transacción de\n"
    "     escritura de otro proceso que no terminó en ese tiempo; nothing was written\n"
    "  3  run: the procedure returned, but an employee update or another write to the\n"
    "     database failed or was undone, or a read of it failed (each is listed on standard\n"
    "     error, with the employees not stored); traza: the output could not be written\n";

std::string wrap(const std::string& text, size_t indent, size_t width) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

std::string runHelp() {
  std::string h =
      "Usage: retefuente run DB [options]\n"
      "\n"
      "Runs the semiannual withholding calculation (the add-on SRFSM, libSRFSM.so beside the\n"
      "command) once on the payroll database DB, as the payroll application calls it: the\n"
      "options set the host's globals, the procedure runs on a thread of its own and asks its\n"
      "questions through the dialogs below. A question answered by an option is not asked; an\n"
      "unanswered one is asked on the terminal when standard input and error are one, and\n"
      "otherwise takes its default.\n"
      "\n"
      "Options (each sets the global named; --name VALUE or --name=VALUE):\n";
  for (const RunOptionHelp& o : runOptionTable()) {
    std::string head = std::string("  ") + o.name + (*o.value != '\0' ? std::string(" ") + o.value : "");
    h += head + "\n";
    std::string what = o.sets;
    if (*o.deflt != '\0') what += ". Default: " + std::string(o.deflt) + ".";
    h += wrap(what, 6, 92);
  }
  h += "\n"
       "Outputs, named from SYF:TMPFILE (--salida): the report previewed as one PDF, TMPFILE.pdf;\n"
       "with Archivo the export file TMPFILE.syt; with MetaFile the page images TMPFILE001.wmf,\n"
       "TMPFILE002.wmf, ... and their index TMPFILE.wsy; with Disco and printing, the printer's\n"
       "output in TMPFILE itself. Printing sends the PDF to the print service (lp). The\n"
       "employees' new percentages, the employee variable and the trace go into DB\n"
       "(read the trace with retefuente traza DB).\n"
       "\n"
       "Example, the December 2014 calculation of the demo company:\n"
       "  retefuente run empresa.db --desde 2013-12-01 --hasta 2014-11-30 --ano 2014 \\\n"
       "      --destino Archivo --salida out/retencion --no-imprimir\n"
       "\n";
  return h + kExitStatuses;
}

}  // namespace

std::string overviewHelp() {
  return std::string("retefuente ") + RETEFUENTE_VERSION +
         ": the payroll application's command line for SRFSM, the semiannual income-tax\n"
         "withholding calculation (Calculo Semestral de Retencion en la Fuente).\n"
         "\n"
         "Usage:\n"
         "  retefuente init DB [--forzar]\n"
         "  retefuente demo DB [--empleados N] [--semilla S] [--sin-traza] [--forzar]\n"
         "  retefuente import DB TABLE FILE\n"
         "  retefuente run DB [options]\n"
         "  retefuente traza DB\n"
         "  retefuente verificar DB [--completa]\n"
         "  retefuente revisar DB [N] [--empleado CODIGO] [--xlsx ARCHIVO]\n"
         "  retefuente aprobar DB [N] [--solo CODIGOS] [--excepto CODIGOS]\n"
         "  retefuente descartar DB [N]\n"
         "  retefuente historial DB [--empleado CODIGO]\n"
         "  retefuente COMMAND --help\n"
         "  retefuente --version\n"
         "\n"
         "Commands:\n"
         "  init    create a payroll database with the schema and the reference data\n"
         "          (UVT values and withholding tax tables)\n"
         "  demo    create a payroll database filled with a made-up company, for a first try\n"
         "  import  load a CSV file into a table of a payroll database\n"
         "  run     run the semiannual calculation on a payroll database\n"
         "  traza   print the trace log of a payroll database\n"
         "  verificar  revisa si una base de datos de nómina tiene daños\n"
         "  revisar    muestra lo que hizo una corrida, o lo escribe en un libro de cálculo\n"
         "  aprobar    aplica un borrador (run --borrador) a EMP y EMV\n"
         "  descartar  descarta un borrador\n"
         "  historial  los porcentajes de cada empleado en cada corrida\n"
         "\n" +
         kExitStatuses;
}

std::string commandHelp(std::string_view command) {
  if (command == "run") return runHelp();
  if (command == "revisar") return texts::revisarHelp();
  if (command == "aprobar") return texts::aprobarHelp();
  if (command == "descartar") return texts::descartarHelp();
  if (command == "historial") return texts::historialHelp();
  if (command == "init")
    return std::string(
               "Usage: retefuente init DB [--forzar]\n"
               "\n"
               "Creates the payroll database DB: every table of the payroll platform (EMP, PRF, VSY,\n"
               "TNM, CPT, PARAMETROS, ESSO, TIM, AGRUPACIONES, MOVIMIENTOS, VARIABLES, EMV, RRU) and\n"
               "the reference data: the UVT value of each year 2006-2026 (ESSO, from data/uvt.csv) and\n"
               "the withholding tax tables of classes 2014, 2019 and 2020 (TIM, from\n"
               "data/tax_tables.csv). Fill in the company with retefuente import.\n"
               "\n"
               "The database is built under a temporary name beside DB and renamed when complete.\n"
               "\n"
               "  --forzar   replace DB when it exists and is not empty (otherwise refused)\n"
               "\n") +
           kExitStatuses;
  if (command == "demo")
    return std::string(
               "Usage: retefuente demo DB [--empleados N] [--semilla S] [--sin-traza] [--forzar]\n"
               "\n"
               "Creates the payroll database DB as init does and fills it with a made-up company\n"
               "whose payroll history runs from 2013-12-01 to 2014-11-30, the window of the December\n"
               "2014 calculation:\n"
               "  retefuente run DB --desde 2013-12-01 --hasta 2014-11-30 --ano 2014\n"
               "Employees earn from one to thirty minimum wages of 2014 (616,000 pesos) with pension,\n"
               "health and voluntary contributions, food tickets, work variables (prepaid health,\n"
               "housing interest, dependants), absences, new hires, integral salaries and employees\n"
               "under procedure 1; the concept SRF carries the policy parameters, with the trace on.\n"
               "The same N and S always give the same company.\n"
               "\n"
               "  --empleados N   number of employees, 1 to 1000000 (default 300)\n"
               "  --semilla S     seed of the generator (default 2014)\n"
               "  --sin-traza     policy parameter RetDebug 0: the run writes no trace\n"
               "  --forzar        replace DB when it exists and is not empty (otherwise refused)\n"
               "\n") +
           kExitStatuses;
  if (command == "import")
    return std::string(
               "Usage: retefuente import DB TABLE FILE\n"
               "\n"
               "Loads the CSV file FILE into the table TABLE of the payroll database DB, in one\n"
               "transaction. The first line names the columns (any subset of the table's, in any\n"
               "order and case); each following line is one row. Fields are separated by commas and\n"
               "may be quoted as RFC 4180 says (\"a, b\", \"say \"\"hi\"\"\", line breaks inside quotes);\n"
               "lines starting with # before the header are comments. An empty cell is '' in a TEXT\n"
               "column and NULL in a REAL, INTEGER or DATE column; numbers are written with a point\n"
               "and no thousands separator, dates as YYYY-MM-DD.\n"
               "\n"
               "A file with any bad line loads nothing; the message names the file, the line, the\n"
               "column and the value. A big file into an empty table (the first load of MOVIMIENTOS)\n"
               "is loaded without the table's indexes, which are built once at the end.\n"
               "\n") +
           kExitStatuses;
  if (command == "verificar")
    return "Uso: retefuente verificar DB [--completa]\n"
           "\n"
           "Revisa la base de datos de nómina DB sin escribir en ella y nombra, en una línea cada\n"
           "uno, los daños que encuentra. Por ahora revisa la estructura del archivo con la revisión\n"
           "de SQLite (PRAGMA quick_check: cada página, cada árbol y su orden), que ve daños que una\n"
           "corrida no ve: una página dañada puede dar otros porcentajes sin ningún mensaje.\n"
           "Hágala después de una caída de la máquina o del disco, y antes de una corrida importante.\n"
           "\n"
           "  --completa   además compara cada índice con su tabla (PRAGMA integrity_check): ve\n"
           "               también un byte cambiado en un índice, y tarda unas cinco veces más\n"
           "\n"
           "Estado de salida:\n"
           "  0  la base de datos no tiene daños\n"
           "  1  la base de datos tiene daños (nombrados en la salida)\n"
           "  2  el archivo no se puede usar: no existe, no es una base de datos o no se puede leer\n";
  if (command == "traza")
    return std::string(
               "Usage: retefuente traza DB [--corrida N] [--empleado CODE]\n"
               "\n"
               "Prints the trace log of the payroll database DB (table RRU), one line per trace line,\n"
               "in the order written. The run writes it while the policy parameter RetDebug (or\n"
               "RetDebugEmp) of the concept switches tracing on.\n"
               "\n") +
           texts::trazaOptionsHelp() + "\n" + kExitStatuses;
  return {};
}

}  // namespace app
