// The roles of scripts/roles_servidor.sql on a real server: a clerk of the
// liquidator role runs a draft and a direct run and the database holds what
// the tables' owner's runs give; only a clerk of the approver role applies
// the liquidator's draft; a clerk of the read-only role reads what
// the owner reads (verificar, traza, historial, revisar) and cannot run; a
// liquidator without one of the run's write privileges gets a failure that
// names the table, and nothing of the run is written.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/support/backend_rows.h"
#include "tests/support/pg_server.h"

namespace {

using apptest::Folder;
using namespace backendrows;

const std::vector<std::string> kPeriod = {"--desde", "2013-12-01", "--hasta", "2014-11-30", "--ano", "2014"};

// `uri` logged in as `user`.
std::string as(const std::string& uri, const std::string& user) {
  static const std::regex kUser("([?&])user=[^&]*");
  if (std::regex_search(uri, kUser)) return std::regex_replace(uri, kUser, "$1user=" + user);
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "user=" + user;
}

// The script's three group roles under names of this test's own (roles
// belong to the whole server, and tests run side by side), and one login
// in each; dropped at the end. Made before the databases that hold their
// grants, so that it is dropped after them.
class Roles {
 public:
  Roles() {
    static int made = 0;
    prefix_ = "rol_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
  }
  ~Roles() {
    if (fixture::serverUri().empty()) return;
    PGconn* c = PQconnectdb(fixture::serverUri().c_str());
    for (const char* r : {"ana", "luis", "eva", "consulta", "liquidador", "aprobador"})
      PQclear(PQexec(c, ("DROP ROLE IF EXISTS " + name(r)).c_str()));
    PQfinish(c);
  }
  Roles(const Roles&) = delete;
  Roles& operator=(const Roles&) = delete;

  std::string name(const std::string& role) const { return prefix_ + "_" + role; }

  // Runs the script on `db` (as its owner) and makes the logins: ana
  // liquidator, luis read-only, eva approver.
  void grant(const fixture::ScratchServerDatabase& db) const {
    const std::string command = "psql -q -X -v ON_ERROR_STOP=1 -v consulta=" + name("consulta") +
                                " -v liquidador=" + name("liquidador") + " -v aprobador=" + name("aprobador") +
                                " -f '" RETEFUENTE_SOURCE_DIR "/scripts/roles_servidor.sql' -d '" + db.uri() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string said;
    char buffer[512];
    for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, n);
    ASSERT_EQ(p ? ::pclose(p) : -1, 0) << said;
    db.exec("CREATE ROLE " + name("ana") + " LOGIN IN ROLE " + name("liquidador") + "; CREATE ROLE " + name("luis") +
            " LOGIN IN ROLE " + name("consulta") + "; CREATE ROLE " + name("eva") + " LOGIN IN ROLE " +
            name("aprobador"));
  }

 private:
  std::string prefix_;
};

std::vector<std::string> runArgs(const std::string& db, bool draft) {
  std::vector<std::string> args = {"run", db, "--salida", "r", "--destino", "Archivo", "--no-imprimir"};
  args.insert(args.end(), kPeriod.begin(), kPeriod.end());
  if (draft) args.emplace_back("--borrador");
  return args;
}

void makeDemo(const Folder& f, const std::string& db) {
  const auto made = f.run({"demo", db, "--empleados", "20", "--semilla", "7"});
  ASSERT_EQ(made.status, 0) << made.err;
}

// One demo company run by its owner, and the same company where the
// clerks of the script's roles log in.
class ServerRoles : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVER();
    makeDemo(f, owner.uri());
    makeDemo(f, clerk.uri());
    roles.grant(clerk);
  }
  // The clerk's database as the login `who` (ana, luis, eva) sees it.
  std::string login(const char* who) const { return as(clerk.uri(), roles.name(who)); }

  const Roles roles;  // before the databases, so that it is dropped after them
  const fixture::ScratchServerDatabase owner, clerk;
  Folder f;
};

TEST_F(ServerRoles, TheLiquidatorRunsAsTheOwnerDoesAndTheReadOnlyRoleReadsAsTheOwnerReads) {
  const std::string ana = login("ana"), luis = login("luis");

  const Table empBefore = serverRows(clerk.uri(), "EMP");
  for (bool draft : {true, false}) {
    const auto byOwner = f.run(runArgs(owner.uri(), draft));
    ASSERT_EQ(byOwner.status, 0) << byOwner.err;
    const auto byAna = f.run(runArgs(ana, draft));
    ASSERT_EQ(byAna.status, 0) << byAna.err;
    if (draft) {
      EXPECT_EQ(serverRows(clerk.uri(), "EMP"), empBefore);
    }
  }
  EXPECT_NE(serverRows(clerk.uri(), "EMP"), empBefore);
  for (const std::string t : {"EMP", "EMV", "RRU"})
    EXPECT_EQ(sortedUnlessOrdered(serverRows(clerk.uri(), t), t), sortedUnlessOrdered(serverRows(owner.uri(), t), t))
        << t;
  for (const std::string t : {"CORRIDAS", "RESULTADOS"})
    EXPECT_EQ(serverRows(clerk.uri(), t).size(), serverRows(owner.uri(), t).size()) << t;
  EXPECT_GT(serverRows(clerk.uri(), "RRU").size(), 10u);

  // The read-only role: each reading command answers as for the owner (the
  // same status, the same output but for the database's name).
  std::vector<std::string> verify = {"verificar", ""};
  verify.insert(verify.end(), kPeriod.begin(), kPeriod.end());
  std::vector<std::string> verifyFiltered = verify;
  for (const char* w : {"--filtro", "EMP.EMPLEADO <> 'E000003'"}) verifyFiltered.emplace_back(w);
  for (std::vector<std::string> command :
       {std::vector<std::string>{"traza", ""}, {"historial", ""}, {"revisar", ""}, verify, verifyFiltered}) {
    command[1] = clerk.uri();
    const auto byOwner = f.run(command);
    command[1] = luis;
    const auto byLuis = f.run(command);
    EXPECT_EQ(byLuis.status, byOwner.status) << command[0] << ": " << byLuis.err;
    EXPECT_EQ(byLuis.out, byOwner.out) << command[0];
    EXPECT_LE(byLuis.status, 2) << command[0];
  }
  // It cannot run: the run's writes are refused, named, and nothing is kept.
  const Table empRun = serverRows(clerk.uri(), "EMP"), rruRun = serverRows(clerk.uri(), "RRU");
  const auto refused = f.run(runArgs(luis, false));
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_NE(refused.err.find("permission denied for table"), std::string::npos) << refused.err;
  EXPECT_EQ(serverRows(clerk.uri(), "EMP"), empRun);
  EXPECT_EQ(serverRows(clerk.uri(), "RRU"), rruRun);
}

TEST_F(ServerRoles, TheApproverAppliesTheLiquidatorsDraftWhichTheLiquidatorCannotApply) {
  const std::string ana = login("ana"), eva = login("eva");
  const auto direct = f.run(runArgs(owner.uri(), false));
  ASSERT_EQ(direct.status, 0) << direct.err;

  const auto draft = f.run(runArgs(ana, true));
  ASSERT_EQ(draft.status, 0) << draft.err;
  const Table empDraft = serverRows(clerk.uri(), "EMP"), runsDraft = serverRows(clerk.uri(), "CORRIDAS");
  // Who made the draft cannot approve it: refused, nothing written.
  const auto byAna = f.run({"aprobar", ana});
  EXPECT_NE(byAna.status, 0) << byAna.out;
  EXPECT_NE(byAna.err.find("permission denied for table"), std::string::npos) << byAna.err;
  EXPECT_EQ(serverRows(clerk.uri(), "EMP"), empDraft);
  EXPECT_EQ(serverRows(clerk.uri(), "CORRIDAS"), runsDraft);
  // The approver applies it: the rows of the owner's direct run.
  const auto byEva = f.run({"aprobar", eva});
  ASSERT_EQ(byEva.status, 0) << byEva.err;
  for (const std::string t : {"EMP", "EMV"})
    EXPECT_EQ(sortedUnlessOrdered(serverRows(clerk.uri(), t), t), sortedUnlessOrdered(serverRows(owner.uri(), t), t))
        << t;
  EXPECT_NE(serverRows(clerk.uri(), "EMP"), empDraft);
}

struct Withheld {
  const char* name;
  const char* privilege;  // revoked from the liquidator role
  const char* table;      // as the server names it
};

const Withheld kWithheld[] = {
    {"EmpUpdate", "UPDATE (PORC_RETENCION, Procedimto) ON EMP", "emp"},
    {"EmvInsert", "INSERT (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) ON EMV", "emv"},
    {"EmvUpdate", "UPDATE (VALOR, CENTRO_COSTO) ON EMV", "emv"},
    {"TraceInsert", "INSERT (TEXTO, CORRIDA, EMPLEADO) ON RRU", "rru"},
};

class ServerRoleWithout : public ::testing::TestWithParam<Withheld> {};

TEST_P(ServerRoleWithout, AWritePrivilegeTheRunNeedsFailsTheRunNamingTheTableAndWritesNothing) {
  SKIP_WITHOUT_SERVER();
  const Withheld& w = GetParam();
  const Roles roles;
  const fixture::ScratchServerDatabase db;
  Folder f;
  makeDemo(f, db.uri());
  roles.grant(db);
  db.exec(std::string("REVOKE ") + w.privilege + " FROM " + roles.name("liquidador"));
  const Table emp = serverRows(db.uri(), "EMP"), emv = serverRows(db.uri(), "EMV");
  const auto ran = f.run(runArgs(as(db.uri(), roles.name("ana")), false));
  EXPECT_EQ(ran.status, 3) << ran.err;
  EXPECT_NE(ran.err.find(std::string("permission denied for table ") + w.table), std::string::npos) << ran.err;
  EXPECT_EQ(serverRows(db.uri(), "EMP"), emp);
  EXPECT_EQ(sortedUnlessOrdered(serverRows(db.uri(), "EMV"), "EMV"), sortedUnlessOrdered(emv, "EMV"));
  EXPECT_EQ(serverRows(db.uri(), "RRU").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Privileges, ServerRoleWithout, ::testing::ValuesIn(kWithheld),
                         [](const ::testing::TestParamInfo<Withheld>& p) { return std::string(p.param.name); });

}  // namespace
