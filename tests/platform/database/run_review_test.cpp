// A run's summary read back from RESULTADOS: the counts by outcome and
// reason in their order, the changes of percentage and procedure among the
// employees whose record is written, and the largest changes, on rows made
// to meet each rule (ties, absent percentages, trailing blanks, another
// run's rows beside them).
#include "platform/database/run_review.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/database/pg_schema.h"
#include "platform/database/pg_session.h"
#include "platform/database/run_tables.h"
#include "platform/database/sqlite_session.h"
#include "tests/support/fixture.h"
#include "tests/support/pg_server.h"

namespace {

struct ResultRow {
  int run;
  const char* code;
  const char* result;
  const char* reason;
  int update;
  const char* before;  // SQL literals: a number or NULL
  const char* after;
  const char* procBefore;
  const char* procAfter;
};

void checkSummary(platform::SqlSession& db) {
  db.exec(
      "INSERT INTO CORRIDAS (NUMERO, CLASE, ESTADO, SELECCIONADOS, RESULTADOS_DESDE, RESULTADOS_HASTA) VALUES "
      "(1, 'directa', 'terminada', 16, 1, 15), (2, 'directa', 'terminada', 1, 16, 16)");
  const std::vector<ResultRow> rows = {
      {1, "A", "liquidado", "", 1, "10", "12", "1", "2"},    // up 2, procedure changes
      {1, "B", "liquidado", "", 1, "12", "10", "2", "2  "},  // down 2, trailing blanks: same procedure
      {1, "C", "liquidado", "", 1, "5", "5", "2", "2"},      // unchanged
      {1, "D", "liquidado", "", 1, "0", "9.5", "2", "2"},    // the largest
      {1, "E", "liquidado", "", 1, "NULL", "3", "2", "2"},   // no previous percentage: none of the three
      {1, "F", "liquidado", "", 1, "20", "18", "2", "2"},    // down 2, after B in the order
      {1, "G", "liquidado", "actualizacion_fallida", 0, "1", "40", "2", "1"},  // not written: not counted
      {1, "H", "excluido", "pocos_dias", 0, "1", "1", "2", "2"},
      {1, "I", "excluido", "pocos_dias", 0, "1", "1", "2", "2"},
      {1, "J", "excluido", "ingreso_posterior", 0, "1", "1", "2", "2"},
      {1, "K", "excluido", "ingreso_posterior", 0, "1", "1", "2", "2"},
      {1, "L", "excluido", "ingreso_posterior ", 0, "1", "1", "2", "2"},  // one reason with the two before
      {1, "M", "no calculado", "sin_ingresos", 0, "NULL", "NULL", "2", "2"},
      {1, "N", "no calculado", "corrida_terminada", 0, "NULL", "NULL", "2", "2"},
      {1, "O", "liquidado", "", 1, "3", "3", "2", "2"},
      {2, "P", "liquidado", "", 1, "0", "99", "1", "2"},  // another run's
  };
  int position = 0;
  for (const ResultRow& r : rows) {
    position = r.run == 2 ? 1 : position + 1;
    db.exec(
        "INSERT INTO RESULTADOS (CORRIDA, POSICION, EMPLEADO, RESULTADO, MOTIVO, ACTUALIZA, PORC_ANTERIOR, "
        "PORC_NUEVO, PROC_ANTERIOR, PROC_NUEVO) VALUES (" +
        std::to_string(r.run) + ", " + std::to_string(position) + ", '" + r.code + "', '" + r.result + "', '" +
        r.reason + "', " + std::to_string(r.update) + ", " + r.before + ", " + r.after + ", '" + r.procBefore + "', '" +
        r.procAfter + "')");
  }

  const std::optional<platform::RunInfo> run = platform::runInfo(db, 1);
  ASSERT_TRUE(run);
  const platform::RunSummary s = platform::runSummary(db, *run, 3);
  EXPECT_EQ(s.run.posted, 8);
  EXPECT_EQ(s.run.updated, 7);
  EXPECT_EQ(s.run.leftOut, 5);
  EXPECT_EQ(s.run.notCalculated, 2);
  EXPECT_EQ(s.withoutResult, 1);
  EXPECT_EQ(s.up, 2);  // A, D
  EXPECT_EQ(s.down, 2);
  EXPECT_EQ(s.same, 2);  // C, O
  EXPECT_EQ(s.procedureChanges, 1);
  using Counts = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(s.leftOutBy, (Counts{{"ingreso_posterior", 3}, {"pocos_dias", 2}}));
  EXPECT_EQ(s.notCalculatedBy, (Counts{{"corrida_terminada", 1}, {"sin_ingresos", 1}}));
  EXPECT_EQ(s.notUpdatedBy, (Counts{{"actualizacion_fallida", 1}}));
  std::vector<std::string> largest;
  for (const platform::ResultInfo& r : s.largest) largest.push_back(r.code);
  EXPECT_EQ(largest, (std::vector<std::string>{"D", "A", "B"}));
  EXPECT_EQ(s.largest.at(0).pctAfter, 9.5);
  EXPECT_EQ(s.largest.at(0).procBefore, "2");
}

TEST(RunSummary, CountsOrdersAndPicksTheLargestChangesInAFile) {
  fixture::Database file;
  platform::Connection conn;
  ASSERT_TRUE(conn.open(file.path(), platform::Access::ReadWrite).ok());
  platform::createRunTables(conn);
  platform::SqliteSession db(conn);
  checkSummary(db);
}

TEST(RunSummary, CountsOrdersAndPicksTheLargestChangesOnAServer) {
  SKIP_WITHOUT_SERVER();
  fixture::ScratchServerDatabase server;
  platform::PgSession db(server.uri(), "retefuente test");
  platform::createServerSchema(db, false);
  checkSummary(db);
}

}  // namespace
