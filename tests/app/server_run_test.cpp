// `retefuente run` on a company on a PostgreSQL server gives what the same
// company gives in a file: the employee rows, the variables, the trace lines
// in their order with their run and employee, the run's record (CORRIDAS
// but its times, RESULTADOS), the export file and the report's text (read
// with pdftotext), traced and untraced, direct and draft; a draft leaves EMP
// and EMV as they were, and approved (on the server, or made on a file and
// copied to a server) writes what a direct run writes; a movement changed
// after a draft blocks that employee's approval only; a run killed at any
// moment leaves each employee with its writes and its result row or
// neither; a run waits for the run lock and is refused, naming who holds
// it, when the wait ends first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/database/database_uri.h"
#include "tests/app/command.h"
#include "tests/support/backend_rows.h"
#include "tests/support/pg_server.h"

namespace {

using apptest::Folder;
using namespace backendrows;

// The report's text, without the date and time it was printed at.
std::string reportText(const std::string& pdf) {
  std::string text;
  FILE* p = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r");
  char buffer[4096];
  for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  EXPECT_EQ(p ? ::pclose(p) : -1, 0) << pdf;
  text = std::regex_replace(text, std::regex(R"(Fecha : \d\d\.\d\d\.\d{4})"), "Fecha : F");
  return std::regex_replace(text, std::regex(R"(Hora : \d\d\.\d\d\.\d\d)"), "Hora : H");
}

// The rows of CORRIDAS without the times they were written at (INICIO, FIN,
// APROBADA).
Table withoutTimes(const Table& rows) {
  Table out;
  for (const std::string& row : rows) {
    std::string masked;
    size_t column = 0, from = 0;
    for (size_t bar; (bar = row.find('|', from)) != std::string::npos; from = bar + 1, ++column)
      masked += (column == 3 || column == 4 || column == 28 ? std::string("T") : row.substr(from, bar - from)) + "|";
    out.push_back(masked);
  }
  return out;
}

// The end-of-run summary from the selection to the outputs: what is not
// the run's time or the database's name.
std::string summaryBody(const std::string& out) {
  const size_t from = out.find("  Seleccionados");
  const size_t to = out.find("\n  ", out.find("  Salidas"));
  return from == std::string::npos || to == std::string::npos ? out : out.substr(from, to - from);
}

struct Company {
  const char* name;
  bool demo;  // else the template
  bool traced;
  bool draft;
};

const Company kCompanies[] = {
    {"DemoTraced", true, true, false},         {"DemoUntraced", true, false, false},
    {"DemoDraft", true, true, true},           {"TemplateTraced", false, true, false},
    {"TemplateUntraced", false, false, false}, {"TemplateDraft", false, true, true},
};

void PrintTo(const Company& c, std::ostream* os) { *os << c.name; }

class ServerRun : public ::testing::TestWithParam<Company> {};

// Makes the company on `db` (in the folder `f`).
void makeCompany(const Company& c, const Folder& f, const std::string& db, const fixture::ScratchServerDatabase& s) {
  if (c.demo) {
    std::vector<std::string> args = {"demo", db, "--empleados", "40", "--semilla", "5"};
    if (!c.traced) args.push_back("--sin-traza");
    const auto r = f.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    return;
  }
  ASSERT_EQ(f.run({"init", db}).status, 0);
  for (const char* t : kTemplateFiles) ASSERT_EQ(f.run({"import", db, t, templateFile(t)}).status, 0) << t;
  if (!c.traced) return;
  const std::string traceOn =
      "UPDATE PARAMETROS SET VALOR = '1' WHERE CLAVE = 'RetDebug'; "
      "UPDATE PARAMETROS SET VALOR = 'E001' WHERE CLAVE = 'RetDebugEmp'";
  if (db == s.uri()) {
    s.exec(traceOn);
  } else {
    apptest::Db(db).exec(traceOn);
  }
}

std::vector<std::string> runArgs(const Company& c, const std::string& db) {
  std::vector<std::string> args = {"run", db, "--salida", "r", "--destino", "Archivo", "--no-imprimir"};
  if (c.demo) {
    for (const char* a : {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"}) args.emplace_back(a);
  } else {
    for (const char* a : {"--desde", "2025-06-01", "--hasta", "2026-05-31"}) args.emplace_back(a);
  }
  if (c.draft) args.emplace_back("--borrador");
  return args;
}

TEST_P(ServerRun, GivesWhatTheSameCompanyGivesInAFile) {
  SKIP_WITHOUT_SERVER();
  const Company& c = GetParam();
  const fixture::ScratchServerDatabase server;
  const Folder onFile("file_" + std::string(c.name)), onServer("server_" + std::string(c.name));
  const std::string file = onFile / "nomina.db";
  makeCompany(c, onFile, file, server);
  makeCompany(c, onServer, server.uri(), server);
  const Table empBefore = serverRows(server.uri(), "EMP"), emvBefore = serverRows(server.uri(), "EMV");

  const auto ranOnFile = onFile.run(runArgs(c, file));
  ASSERT_EQ(ranOnFile.status, 0) << ranOnFile.err;
  const auto ranOnServer = onServer.run(runArgs(c, server.uri()));
  ASSERT_EQ(ranOnServer.status, 0) << ranOnServer.err;

  for (const std::string t : {"EMP", "EMV"})
    EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), t), t), sortedUnlessOrdered(fileRows(file, t), t)) << t;
  if (c.draft) {
    EXPECT_EQ(serverRows(server.uri(), "EMP"), empBefore);
    EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), "EMV"), "EMV"), sortedUnlessOrdered(emvBefore, "EMV"));
  } else {
    EXPECT_NE(serverRows(server.uri(), "EMP"), empBefore);
  }
  const Table trace = fileRows(file, "RRU");
  EXPECT_EQ(serverRows(server.uri(), "RRU"), trace);
  if (c.traced) {
    EXPECT_GT(trace.size(), 10u);
  }
  EXPECT_EQ(withoutTimes(serverRows(server.uri(), "CORRIDAS")), withoutTimes(fileRows(file, "CORRIDAS")));
  const Table results = fileRows(file, "RESULTADOS");
  EXPECT_EQ(serverRows(server.uri(), "RESULTADOS"), results);
  EXPECT_GT(results.size(), 5u);
  const std::string exported = apptest::readFile(onFile / "r.syt");
  EXPECT_FALSE(exported.empty());
  EXPECT_TRUE(apptest::readFile(onServer / "r.syt") == exported);
  EXPECT_EQ(reportText(onServer / "r.pdf"), reportText(onFile / "r.pdf"));
  // The end of the run said on both: its number, its counts, its outputs.
  EXPECT_NE(ranOnServer.out.find(c.draft ? "Corrida 1 (borrador, borrador)" : "Corrida 1 (directa, terminada)"),
            std::string::npos)
      << ranOnServer.out;
  EXPECT_EQ(summaryBody(ranOnServer.out), summaryBody(ranOnFile.out));
  EXPECT_NE(summaryBody(ranOnServer.out).find("  Salidas: r.pdf, r.syt"), std::string::npos) << ranOnServer.out;
  if (!c.draft) return;

  // Approved, the draft writes what a direct run writes; so does a draft
  // made on a file and copied to a server.
  const Folder directly("direct_" + std::string(c.name));
  const std::string direct = directly / "nomina.db";
  makeCompany(c, directly, direct, server);
  Company directRun = c;
  directRun.draft = false;
  ASSERT_EQ(directly.run(runArgs(directRun, direct)).status, 0);
  const auto approved = onServer.run({"aprobar", server.uri()});
  ASSERT_EQ(approved.status, 0) << approved.err;
  const fixture::ScratchServerDatabase copy;
  ASSERT_EQ(onFile.run({"init", copy.uri()}).status, 0);
  ASSERT_EQ(onFile.run({"copiar", file, copy.uri()}).status, 0);
  const auto approvedCopy = onFile.run({"aprobar", copy.uri()});
  ASSERT_EQ(approvedCopy.status, 0) << approvedCopy.err;
  for (const std::string t : {"EMP", "EMV"}) {
    EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), t), t), sortedUnlessOrdered(fileRows(direct, t), t)) << t;
    EXPECT_EQ(sortedUnlessOrdered(serverRows(copy.uri(), t), t), sortedUnlessOrdered(fileRows(direct, t), t)) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Companies, ServerRun, ::testing::ValuesIn(kCompanies),
                         [](const ::testing::TestParamInfo<Company>& p) { return std::string(p.param.name); });

TEST(ServerRunLock, ARunWaitsForTheRunLockThenIsRefusedNamingWhoHoldsIt) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"demo", server.uri(), "--empleados", "5"}).status, 0);
  const Table before = serverRows(server.uri(), "EMP");
  // Another run holds the lock for its session.
  PGconn* other = PQconnectdb((server.uri() + "&application_name=retefuente%20run%3A%20ana%40caja-3").c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
  PQclear(PQexec(other, "SELECT pg_advisory_lock(1381254705, 1)"));
  ::setenv("RETEFUENTE_ESPERA", "1", 1);
  const std::vector<std::string> run = {"run",        server.uri(), "--desde", "2013-12-01", "--hasta",
                                        "2014-11-30", "--ano",      "2014",    "--salida",   "r"};
  const auto refused = f.run(run);
  EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("en curso sobre " + platform::databaseDisplayName(server.uri()) +
                             " (la sesión \"retefuente run: ana@caja-3\"; se esperó 1 s"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(serverRows(server.uri(), "EMP"), before);
  EXPECT_EQ(server.value("SELECT count(*) FROM rru"), "0");
  PQfinish(other);  // its lock goes with it
  const auto ran = f.run(run);
  ::unsetenv("RETEFUENTE_ESPERA");
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(serverRows(server.uri(), "EMP"), before);
}

// The trace lines of each employee, counted.
std::map<std::string, int> linesByEmployee(const Table& rows) {
  std::map<std::string, int> count;
  for (const std::string& row : rows) {
    // ID|TEXTO|CORRIDA|EMPLEADO|
    const size_t end = row.rfind("'|");
    const size_t start = row.rfind("|'", end - 1);
    if (start != std::string::npos && end > start + 2) ++count[row.substr(start + 2, end - start - 2)];
  }
  return count;
}

TEST(ServerRunLost, AConnectionLostDuringARunLeavesEachEmployeeWholeOrUntouchedAndSaysSo) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  const std::vector<std::string> demo = {"--empleados", "2000", "--semilla", "3"};
  std::vector<std::string> make = {"demo", server.uri()};
  make.insert(make.end(), demo.begin(), demo.end());
  ASSERT_EQ(f.run(make).status, 0);
  auto run = [&](const std::string& db) {
    return f.run({"run", db, "--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014", "--salida", "r"});
  };
  std::map<std::string, int> whole;
  {
    // The lines of each employee in a run that was not cut.
    const fixture::ScratchServerDatabase complete;
    std::vector<std::string> args = {"demo", complete.uri()};
    args.insert(args.end(), demo.begin(), demo.end());
    ASSERT_EQ(f.run(args).status, 0);
    ASSERT_EQ(run(complete.uri()).status, 0);
    whole = linesByEmployee(serverRows(complete.uri(), "RRU"));
  }
  ASSERT_GT(whole.size(), 1000u);
  // Once some batches are in, every connection of the run is cut.
  std::thread cutter([&] {
    for (int i = 0; i < 2000 && std::stoll(server.value("SELECT count(*) FROM rru")) < 20000; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.value(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
        "AND application_name LIKE 'retefuente%'");
  });
  const auto cut = run(server.uri());
  cutter.join();
  EXPECT_EQ(cut.status, 3) << cut.err;
  EXPECT_NE(cut.err.find("se perdió la conexión con el servidor PostgreSQL"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("no guardó en " + platform::databaseDisplayName(server.uri()) + " todo lo que debía"),
            std::string::npos)
      << cut.err;
  const std::map<std::string, int> written = linesByEmployee(serverRows(server.uri(), "RRU"));
  EXPECT_LT(written.size(), whole.size());
  EXPECT_GT(written.size(), 0u);
  for (const auto& [employee, lines] : written) EXPECT_EQ(lines, whole[employee]) << employee;
}

TEST(ServerDraft, AMovementChangedAfterTheDraftBlocksThatEmployeesApprovalOnly) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"demo", server.uri(), "--empleados", "20", "--semilla", "5"}).status, 0);
  const Company draft{"Draft", true, false, true};
  ASSERT_EQ(f.run(runArgs(draft, server.uri())).status, 0);
  const Table before = serverRows(server.uri(), "EMP");
  server.exec(
      "UPDATE MOVIMIENTOS SET VALOR = VALOR + 1 WHERE FILA = (SELECT min(FILA) FROM MOVIMIENTOS WHERE EMPLEADO = "
      "'E000001')");
  const auto blocked = f.run({"aprobar", server.uri()});
  EXPECT_EQ(blocked.status, 1) << blocked.err;
  EXPECT_NE(blocked.err.find("los datos de 1 empleado(s) cambiaron después del borrador 1"), std::string::npos)
      << blocked.err;
  EXPECT_NE(blocked.err.find(": E000001."), std::string::npos) << blocked.err;
  EXPECT_EQ(serverRows(server.uri(), "EMP"), before);
  const auto others = f.run({"aprobar", server.uri(), "--excepto", "E000001"});
  EXPECT_EQ(others.status, 0) << others.err;
  EXPECT_NE(serverRows(server.uri(), "EMP"), before);
}

// Rows of `sql` keyed by their first column, the other columns joined.
std::map<std::string, std::string> keyed(const std::string& uri, const std::string& sql) {
  std::map<std::string, std::string> out;
  PGconn* c = PQconnectdb(uri.c_str());
  PGresult* r = PQexec(c, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
  for (int i = 0; i < PQntuples(r); ++i) {
    std::string rest;
    for (int j = 1; j < PQnfields(r); ++j) rest += std::string(PQgetvalue(r, i, j)) + "|";
    out[PQgetvalue(r, i, 0)] = rest;
  }
  PQclear(r);
  PQfinish(c);
  return out;
}

// What a run left of each employee: its EMP row, its trace lines, its
// result rows.
struct Left {
  std::map<std::string, std::string> emp, lines, results;
};
Left leftOf(const std::string& uri) {
  return {keyed(uri, "SELECT EMPLEADO, PORC_RETENCION, Procedimto FROM EMP"),
          keyed(uri, "SELECT EMPLEADO, count(*) FROM RRU WHERE EMPLEADO <> '' GROUP BY EMPLEADO"),
          keyed(uri, "SELECT EMPLEADO, count(*) FROM RESULTADOS GROUP BY EMPLEADO")};
}

TEST(ServerRunKilled, EachEmployeeKeepsItsWritesAndItsResultRowOrNeither) {
  SKIP_WITHOUT_SERVER();
  Folder f;
  const std::vector<std::string> demo = {"--empleados", "1500", "--semilla", "3"};
  auto makeDemo = [&](const std::string& uri) {
    std::vector<std::string> args = {"demo", uri};
    args.insert(args.end(), demo.begin(), demo.end());
    ASSERT_EQ(f.run(args).status, 0);
  };
  const std::vector<std::string> run = {"--desde", "2013-12-01", "--hasta",  "2014-11-30",
                                        "--ano",   "2014",       "--salida", "r"};
  Left before, whole;
  int64_t lines = 0;
  {
    const fixture::ScratchServerDatabase complete;
    makeDemo(complete.uri());
    before = leftOf(complete.uri());
    std::vector<std::string> args = {"run", complete.uri()};
    args.insert(args.end(), run.begin(), run.end());
    ASSERT_EQ(f.run(args).status, 0);
    whole = leftOf(complete.uri());
    lines = std::stoll(complete.value("SELECT count(*) FROM rru"));
  }
  ASSERT_GT(whole.results.size(), 1000u);
  // Killed once the first batch is in, a third of the way, two thirds.
  for (const int64_t at : {int64_t{1}, lines / 3, 2 * lines / 3}) {
    SCOPED_TRACE("killed at " + std::to_string(at) + " trace lines");
    const fixture::ScratchServerDatabase server;
    makeDemo(server.uri());
    std::string binary = RETEFUENTE_BINARY;
    std::vector<std::string> words = {binary, "run", server.uri()};
    words.insert(words.end(), run.begin(), run.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string folder = f.path().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    for (int i = 0; i < 6000 && std::stoll(server.value("SELECT count(*) FROM rru")) < at; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    // The server's sessions of the run end; a batch they were committing
    // is then in whole or not at all.
    for (int i = 0; i < 400 && server.value("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                            "current_database() AND application_name LIKE 'retefuente%'") != "0";
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Left left = leftOf(server.uri());
    EXPECT_EQ(server.value("SELECT ESTADO FROM CORRIDAS"), "en curso");
    size_t kept = 0;
    for (const auto& [code, row] : before.emp) {
      const bool result = left.results.count(code) != 0;
      kept += result ? 1 : 0;
      EXPECT_EQ(left.emp.at(code), result ? whole.emp.at(code) : row) << code;
      const auto l = left.lines.find(code);
      EXPECT_EQ(l == left.lines.end() ? std::string() : l->second,
                result && whole.lines.count(code) ? whole.lines.at(code) : std::string())
          << code;
      if (result) {
        EXPECT_EQ(left.results.at(code), "1|") << code;
      }
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, before.emp.size());
    if (at == lines / 3) {
      // The next run marks the killed one stopped.
      std::vector<std::string> args = {"run", server.uri()};
      args.insert(args.end(), run.begin(), run.end());
      ASSERT_EQ(f.run(args).status, 0);
      EXPECT_EQ(serverRows(server.uri(), "CORRIDAS").size(), 2u);
      EXPECT_EQ(server.value("SELECT ESTADO FROM CORRIDAS WHERE NUMERO = 1"), "detenida");
      EXPECT_EQ(server.value("SELECT ESTADO FROM CORRIDAS WHERE NUMERO = 2"), "terminada");
    }
  }
}

}  // namespace
