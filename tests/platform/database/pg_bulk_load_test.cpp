// Loading rows into a server's table by COPY FROM STDIN: every byte of a
// text that the format treats apart arrives as it was, numbers exactly,
// NULL as NULL; a row the server refuses ends the load with its reason, and
// nothing of it is kept. Read back with libpq's own calls.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/database/pg_bulk_load.h"
#include "tests/support/pg_server.h"

namespace {

TEST(PgBulkLoad, TextsNumbersAndNullsArriveAsTheyWere) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  server.exec("CREATE TABLE t (n bigint, k bpchar COLLATE \"C\", v double precision)");
  const std::vector<std::string> texts = {"", "a\tb", "a\nb", "a\rb", "a\\b", "\\N", "E1  ", "ñandú", "\\."};
  const double values[] = {0.1 + 0.2, -0.0, 5e-324, 1e300, 123456789.123};
  {
    platform::PgConnection c(server.uri(), "prueba");
    c.exec("BEGIN");
    platform::PgBulkLoad load(c, "t", "n, k, v");
    for (size_t i = 0; i < texts.size(); ++i) load.whole(static_cast<int64_t>(i)).text(texts[i]).null().endRow();
    for (size_t i = 0; i < std::size(values); ++i)
      load.whole(static_cast<int64_t>(100 + i)).null().real(values[i]).endRow();
    load.finish();
    c.exec("COMMIT");
  }
  PGconn* c = PQconnectdb((server.uri() + "&options=-c%20extra_float_digits%3D3").c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, "SELECT n, k, k IS NULL, v IS NULL, v FROM t ORDER BY n");
  ASSERT_EQ(PQntuples(r), static_cast<int>(texts.size() + std::size(values)));
  for (size_t i = 0; i < texts.size(); ++i) {
    const int row = static_cast<int>(i);
    EXPECT_EQ(std::string(PQgetvalue(r, row, 1)), texts[i]) << i;
    EXPECT_EQ(std::string(PQgetvalue(r, row, 3)), "t") << i;
  }
  for (size_t i = 0; i < std::size(values); ++i) {
    const int row = static_cast<int>(texts.size() + i);
    EXPECT_EQ(std::string(PQgetvalue(r, row, 2)), "t") << i;
    const double back = std::strtod(PQgetvalue(r, row, 4), nullptr);
    EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << PQgetvalue(r, row, 4);
  }
  PQclear(r);
  PQfinish(c);
}

TEST(PgBulkLoad, ARefusedRowEndsTheLoadWithTheServersReasonAndKeepsNothing) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  server.exec("CREATE TABLE t (k bpchar COLLATE \"C\" PRIMARY KEY, f date)");
  platform::PgConnection c(server.uri(), "prueba");
  c.exec("BEGIN");
  {
    platform::PgBulkLoad load(c, "t", "k, f");
    load.text("E1").text("2014-01-31").endRow();
    load.text("E2").text("2014-02-30").endRow();
    try {
      load.finish();
      FAIL() << "the load was not refused";
    } catch (const platform::ServerError& e) {
      EXPECT_EQ(e.sqlState, "22008");
      EXPECT_NE(std::string(e.what()).find("2014-02-30"), std::string::npos) << e.what();
    }
  }
  c.exec("ROLLBACK");
  EXPECT_EQ(server.value("SELECT count(*) FROM t"), "0");
  // A load left unfinished is ended as failed: the connection goes on.
  c.exec("BEGIN");
  {
    platform::PgBulkLoad load(c, "t", "k, f");
    load.text("E3").null().endRow();
  }
  c.exec("ROLLBACK");
  EXPECT_EQ(c.exec("SELECT count(*) FROM t").value(0, 0), "0");
}

}  // namespace
