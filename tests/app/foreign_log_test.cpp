// A write-ahead log that another database left beside the payroll database
// (a copy or a restore of the wrong files): the commands that open an
// existing database refuse it, saying whose log it is, and copy nothing of
// the log into the file, which is the company's own again byte for byte
// once the log is taken away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using apptest::Db;
using apptest::Folder;

TEST(ForeignLog, ImportAndTrazaRefuseTheFileAndLeaveItAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"import", {"import", "nomina.db", "CPT", "cpt.csv"}},
      {"traza", {"traza", "nomina.db"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f(std::string("foreign_log_") + c.name);
    ASSERT_EQ(f.run({"init", "nomina.db"}).status, 0);
    apptest::writeFile(f / "cpt.csv", "CONCEPTO,NOMBRE\nSRF,RETENCION SEMESTRAL\n");
    const std::string db = f / "nomina.db";
    fixture::leaveForeignLog(db);
    const std::string before = apptest::readFile(db);

    const apptest::Result r = f.run(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("retefuente: la base de datos de nómina nomina.db no se abrió: el registro de escritura ", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("nomina.db-wal que está a su lado es de otra base de datos"), std::string::npos) << r.err;
    EXPECT_TRUE(apptest::readFile(db) == before) << "the other database's log was copied into the file";

    fs::remove(db + "-wal");
    fs::remove(db + "-shm");
    EXPECT_EQ(Db(db).value("SELECT count(*) FROM ESSO"), "21") << "the company's data is whole";
    EXPECT_EQ(f.run(c.args).status, 0);
  }
}

}  // namespace
