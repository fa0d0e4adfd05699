// `retefuente traza`: the trace log in the order written.
#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

TEST(Traza, PrintsTheLinesInIdOrder) {
  Folder f;
  ASSERT_EQ(f.run({"init", "nomina.db"}).status, 0);
  {
    Db db(f / "nomina.db");
    db.exec(
        "INSERT INTO RRU (ID, TEXTO) VALUES (3, ' LOC:F_INI 01.12.2013 LOC:F_FIN 30.11.2014'), "
        "(1, ' ------------------INICIA CALCULO'), (2, NULL), (10, 'Empleado sin acumulado E7 RUIZ'), "
        "(4, '')");
  }
  const std::string before = apptest::readFile(f / "nomina.db");
  const auto r = f.run({"traza", "nomina.db"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " ------------------INICIA CALCULO\n"
            "\n"
            " LOC:F_INI 01.12.2013 LOC:F_FIN 30.11.2014\n"
            "\n"
            "Empleado sin acumulado E7 RUIZ\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(apptest::readFile(f / "nomina.db"), before) << "reading writes nothing";
  EXPECT_EQ(f.names(), (std::vector<std::string>{"nomina.db"})) << "nor leaves journal files";
}

TEST(Traza, RefusesWhatIsNotAPayrollDatabase) {
  Folder f;
  apptest::writeFile(f / "x.db", "");
  EXPECT_EQ(f.run({"traza", "nada.db"}).status, 2);
  const auto r = f.run({"traza", "x.db"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("x.db"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
