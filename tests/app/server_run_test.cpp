// `retefuente run` on a company on a PostgreSQL server gives what the same
// company gives in a file: the employee rows, the variables, the trace lines
// in their order, the export file and the report's text (read with
// pdftotext), traced and untraced, direct and draft; a draft leaves EMP and
// EMV as they were; a run waits for the run lock and is refused, naming
// who holds it, when the wait ends first.
#include <gtest/gtest.h>
#include <libpq-fe.h>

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

// The texts of the trace lines, in their order.
Table traceTexts(const Table& rows) {
  Table texts;
  for (const std::string& row : rows) {
    const size_t from = row.find('|') + 1;  // after the ID
    texts.push_back(row.substr(from, row.find("'|", from + 1) - from + 1));
  }
  return texts;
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
  const Table trace = traceTexts(fileRows(file, "RRU"));
  EXPECT_EQ(traceTexts(serverRows(server.uri(), "RRU")), trace);
  if (c.traced) {
    EXPECT_GT(trace.size(), 10u);
  }
  const std::string exported = apptest::readFile(onFile / "r.syt");
  EXPECT_FALSE(exported.empty());
  EXPECT_TRUE(apptest::readFile(onServer / "r.syt") == exported);
  // A draft's pages carry its run's number, which a server does not record
  // yet.
  if (!c.draft) {
    EXPECT_EQ(reportText(onServer / "r.pdf"), reportText(onFile / "r.pdf"));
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

}  // namespace
