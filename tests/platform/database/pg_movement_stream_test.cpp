// The movements read ahead from a server are exactly what a plain ordered
// SELECT of each employee gives, turned into the reader's form as the SQLite
// reader does: for every way, number of connections and piece size, for
// selections in code order (ranges) and not (per employee), with trailing
// blanks, NULLs, dates the program has no day for, NaN and infinities,
// employees without movements and ranges with none.
#include "platform/database/pg_movement_stream.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/database/fingerprint.h"
#include "platform/database/sqlite_toolkit.h"
#include "tests/support/fixture.h"
#include "tests/support/pg_server.h"

namespace {

using platform::EmployeeMovements;
using platform::PgMovementStream;
using platform::PgStreamOptions;
using Way = PgStreamOptions::Way;

// FILA is given by the server in order of insertion and is the last sort key, so rows alike in
// concept and date still have one fixed order. The index has the same keys and the same place for
// NULLs as the SELECT in `expected`, and carries both numbers, so a read can be answered from it
// in order.
void makeMovements(const fixture::ScratchServerDatabase& db) {
  db.exec(
      "CREATE TABLE MOVIMIENTOS (FILA bigint GENERATED ALWAYS AS IDENTITY, EMPLEADO bpchar COLLATE \"C\" DEFAULT '', "
      "CONCEPTO bpchar COLLATE \"C\" DEFAULT '', FECHA date, VALOR double precision, CANTIDAD double precision)");
  db.exec(
      "CREATE INDEX MOVIMIENTOS_EMP_CPT_FECHA ON MOVIMIENTOS (EMPLEADO, CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA) "
      "INCLUDE (VALOR, CANTIDAD)");
}

// Employees E01 to E29 but E10, in no order of code or date, some codes
// and concepts with trailing blanks, a few rows of every odd kind.
void fill(const fixture::ScratchServerDatabase& db) {
  // This makes 28 employees of 20 rows each, 560 in all. Rows with k 0, 7 and 14 have blanks after
  // the code. The concept index runs from 1 to 6, and dates from 2013-12-01 to 2014-01-09: k = 2,
  // e = 3 gives 77 % 40 = 37 days, so 2014-01-07. The random order keeps FILA from following code
  // or date.
  db.exec(
      "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) "
      "SELECT 'E' || lpad(e::text, 2, '0') || CASE WHEN k % 7 = 0 THEN '  ' ELSE '' END, "
      "       (ARRAY['C1', 'C1 ', 'C2', 'B', NULL, ''])[1 + (k * 5 + e) % 6], "
      "       DATE '2013-12-01' + (k * 37 + e) % 40, "
      "       (k * 1000 + e) / 7.0, (k % 3)::float8 "
      "FROM generate_series(1, 29) e, generate_series(0, 19) k WHERE e <> 10 ORDER BY random()");
  // These rows go in after the random ones and in the order written, so they have the highest FILA
  // values. The checks on E04 at the end of the first test depend on that order.
  db.exec(
      "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) VALUES "
      "('E03', 'C1', NULL, 1, 1), ('E03', 'C1', 'infinity', 2, 2), ('E03', 'C1', '-infinity', 3, 3), "
      "('E03', 'C1', '10000-01-01', 4, 4), ('E03', 'C1', '0044-03-15 BC', 5, 5), "
      "('E03', 'C1', '0001-01-01', 6, 6), ('E03', 'C1', '9999-12-31', 7, 7), "
      "('E04', 'C2', '2014-01-01', 'NaN', 'Infinity'), ('E04', 'C2', '2014-01-01', '-Infinity', NULL), "
      "('E04', 'C2', '2014-01-01', 1e15, -1e-16), ('E04', 'C2', '2014-01-01', NULL, 'NaN'), "
      "('E05', 'C1', '2014-02-01', 9, 0), ('E05', 'C1 ', '2014-01-01', 8, 0), ('E05 ', 'C1  ', '2014-02-01', 7, 0)");
  // Fresh statistics and a vacuumed table let the server choose its plan as it would for a settled
  // table, index-only scans included.
  db.exec("VACUUM ANALYZE MOVIMIENTOS");
}

// The reader's form of one employee built from a plain SELECT in text, as
// MovementReader builds it from SQLite's rows.
EmployeeMovements expected(PGconn* c, const std::string& code) {
  // The steps are: fetch the rows in order, leave out those without a day, group the rest by
  // concept, sort each group and take the digest. `position` is not set here, so the tests check
  // it apart.
  EmployeeMovements m;
  m.code.assign(host::rtrim(code));
  // No type is given for the parameter, so the server takes it as bpchar from the column.
  // Comparisons of bpchar ignore trailing blanks, so "E03   " finds the rows of 'E03' and of 'E03
  // ' alike.
  const char* const value[] = {code.c_str()};
  std::unique_ptr<PGresult, decltype(&PQclear)> r(
      PQexecParams(c,
                   "SELECT CONCEPTO, FECHA, VALOR, CANTIDAD, FILA FROM MOVIMIENTOS WHERE EMPLEADO = $1 "
                   "ORDER BY CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA",
                   1, nullptr, value, nullptr, nullptr, 0),
      &PQclear);
  EXPECT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << PQerrorMessage(c);
  // NULL becomes 0 and is not damage. Since && stops at its first false operand, the count rises
  // only for damaged numbers, and the text kept is that of the first one met in row order.
  auto number = [&](int row, int col, EmployeeMovements::Damaged& bad) {
    if (PQgetisnull(r.get(), row, col)) return 0.0;
    const double v = std::strtod(PQgetvalue(r.get(), row, col), nullptr);  // reads NaN, Infinity
    const platform::Number n = platform::checkedNumber(v, false);
    if (n.damage != platform::Damage::None && bad.count++ == 0) {
      char buf[32];
      bad.first.assign(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }
    return n.value;
  };
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    // libpq gives a NULL as an empty text, which is no ISO date, so a NULL date ends up here with
    // the infinities and the years the program has no day for.
    const std::optional<int32_t> day = host::parseIsoDate(PQgetvalue(r.get(), i, 1));
    // This comes before the concept and the numbers are looked at: an undated row opens no
    // concept, and its damaged numbers are not counted.
    if (!day) {
      ++m.undated;
      continue;
    }
    const std::string concepto(host::rtrim(PQgetvalue(r.get(), i, 0)));
    // Looking at the last concept alone is enough because equal ones are adjacent. 'C1' and 'C1 '
    // sort as equal, and NULL, read as an empty text, comes just before ''; after trimming each
    // pair is one concept.
    if (m.concepts.empty() || m.concepts.back() != concepto) {
      m.concepts.push_back(concepto);
      m.conceptStart.push_back(m.movements.size());
    }
    const double valor = number(i, 2, m.badValor), cantidad = number(i, 3, m.badCantidad);
    m.movements.push_back({*day, std::atoll(PQgetvalue(r.get(), i, 4)), valor, cantidad});
  }
  // The closing entry makes `conceptStart` one longer than `concepts`, so concept k runs from
  // entry k up to entry k + 1, the last one included. An employee without movements has the single
  // entry 0.
  m.conceptStart.push_back(m.movements.size());
  // The server's order is not enough where NULL and '' were joined: each part is in date order,
  // but the second may start earlier than the first ends. Sorting by day and then rowid puts the
  // joined group in one order.
  for (size_t k = 0; k + 1 < m.conceptStart.size(); ++k)
    std::sort(m.movements.begin() + static_cast<long>(m.conceptStart[k]),
              m.movements.begin() + static_cast<long>(m.conceptStart[k + 1]),
              [](const auto& a, const auto& b) { return a.day != b.day ? a.day < b.day : a.rowid < b.rowid; });
  // The digest is taken last, when the movements are in their final order.
  platform::digestMovements(m);
  return m;
}

// Everything the reader delivers, as one text.
std::string described(const EmployeeMovements& m) {
  // Comparing texts makes a failed check show both employees in full. The digest is part of the
  // text, so it too must agree between the two ways of reading.
  std::string out = m.code + " undated " + std::to_string(m.undated) + " bad " + std::to_string(m.badValor.count) +
                    "/" + m.badValor.first + " " + std::to_string(m.badCantidad.count) + "/" + m.badCantidad.first +
                    " digest " + std::to_string(m.digestHigh) + "." + std::to_string(m.digestLow) + "\n";
  for (size_t c = 0; c < m.concepts.size(); ++c) {
    out += " '" + m.concepts[c] + "':";
    for (size_t i = m.conceptStart[c]; i < m.conceptStart[c + 1]; ++i) {
      const platform::Movement& v = m.movements[i];
      // The longest entry has 11 characters of day, 20 of rowid, 24 for each number and 4 of
      // separators, 83 in all, so 96 bytes hold it with its ending zero.
      char buf[96];
      std::snprintf(buf, sizeof buf, " %d/%lld/%.17g/%.17g", v.day, static_cast<long long>(v.rowid), v.valor,
                    v.cantidad);
      out += buf;
    }
  }
  return out;
}

std::string code(int e) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "E%02d", e);
  return buf;
}

TEST(PgMovementStream, GivesWhatAPlainOrderedSelectGivesForEveryWayAndCut) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase db;
  makeMovements(db);
  fill(db);
  // The extra digits make the server write each double so that it reads back exactly, and the ISO
  // date style is the one `parseIsoDate` needs. Blanks and equal signs within the option are
  // percent-encoded because they are part of a URI.
  std::unique_ptr<PGconn, decltype(&PQfinish)> c(
      PQconnectdb((db.uri() + "&options=-c%20extra_float_digits%3D3%20-c%20DateStyle%3DISO").c_str()), &PQfinish);
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());

  std::vector<std::string> all, everyThird, unordered, blank, none;
  for (int e = 0; e <= 31; ++e) all.push_back(code(e));  // E00, E10 and E31: no movements
  for (int e = 1; e <= 31; e += 3) everyThird.push_back(code(e));
  // This gives 29, 25, 21 and so on down to 5 and 1, so the code 5 added next is already there.
  for (int e = 29; e >= 1; e -= 4) unordered.push_back(code(e));
  unordered.push_back(code(5));  // twice
  blank = {"E03   ", "E05 ", "E07"};
  none = {"A", "E10", "E99", "F"};  // pieces whose ranges hold no movement
  // The codes are held by reference, so the lists above must outlive the selections and stay
  // unchanged.
  struct Selection {
    const char* name;
    const std::vector<std::string>& codes;
    Way way;  // the one Auto takes
  };
  const Selection selections[] = {{"all, in code order", all, Way::Ranges},
                                  {"every third", everyThird, Way::Ranges},
                                  {"not in code order, a code twice", unordered, Way::PerEmployee},
                                  {"codes with trailing blanks", blank, Way::Ranges},
                                  {"no movements at all", none, Way::Ranges}};
  std::vector<std::string> want;
  for (const Selection& s : selections) {
    want.clear();
    // Each code is asked for as the selection writes it, blanks included, and a repeated code gets
    // its own entry, so `want` matches the selection position by position.
    for (const std::string& k : s.codes) want.push_back(described(expected(c.get(), k)));
    for (const Way way : {Way::Auto, Way::PerEmployee}) {
      for (const size_t connections : {1u, 3u}) {
        // With 1 each employee is a piece of its own, with 4 most selections need several pieces,
        // and 256 exceeds the longest selection, 32 codes, so that one piece holds everything.
        for (const size_t each : {1u, 4u, 256u}) {
          SCOPED_TRACE(std::string(s.name) + (way == Way::Auto ? ", auto" : ", per employee") + ", " +
                       std::to_string(connections) + " connections, " + std::to_string(each) + " a read");
          auto stream = PgMovementStream::start(db.uri(), s.codes, {way, connections, each});
          EXPECT_EQ(stream->way(), way == Way::Auto ? s.way : Way::PerEmployee);
          // One object serves all the takes, so anything left from the previous employee would
          // show up in the next comparison, above all when that next one has no movements.
          EmployeeMovements m;
          for (size_t p = 0; p < s.codes.size(); ++p) {
            ASSERT_TRUE(stream->take(p, s.codes[p], m)) << p << " " << stream->failure();
            EXPECT_EQ(described(m), want[p]);
            EXPECT_EQ(m.position, p);
          }
          // An empty reason after the last take shows that no read failed along the way.
          EXPECT_EQ(stream->failure(), "");
        }
      }
    }
  }
  // What the plain SELECT gave, checked by hand for the odd rows: of E03's
  // seven dates the program has a day for two; E04's NaN and infinities
  // are damage read as 0, its 1e15 too; E05's codes and concepts with
  // trailing blanks are one employee and one concept, in date order.
  const std::string e03 = described(expected(c.get(), "E03"));

  // Each movement is written as a blank, its day, a slash and its rowid, so this finds day 1,
  // which is 0001-01-01.
  EXPECT_NE(e03.find(" 1/"), std::string::npos) << e03;
  const EmployeeMovements e04 = expected(c.get(), "E04");
  // The three are NaN, -Infinity and 1e15; the NULL is read as 0 without being counted. All four
  // rows share concept and date, so FILA decides which comes first, and NaN was inserted first.
  EXPECT_EQ(e04.badValor.count, 3);
  EXPECT_EQ(e04.badValor.first, "nan");
  // Only Infinity and NaN count here: the NULL is no damage, and neither is -1e-16.
  EXPECT_EQ(e04.badCantidad.count, 2);
  const EmployeeMovements e05 = expected(c.get(), "E05");
  EXPECT_EQ(std::count(e05.concepts.begin(), e05.concepts.end(), "C1"), 1);
}

TEST(PgMovementStream, GivesWhatTheSqliteReaderGivesOfTheSameRows) {
  SKIP_WITHOUT_SERVER();
  // Rows both databases hold alike, in the same order (FILA is rowid).
  const char* const rows[] = {
      "('E1', 'C', '2014-01-05', 1, 0)",
      "('E1', 'A', '2014-02-05', 2, 1)",
      "('E2', 'A', '2014-02-05', 99, 0)",
      "('E1', 'B ', '2014-03-05', 3, 0)",
      "('E1', 'A', '2014-01-05', 9, 0)",
      "('E1', 'B', '2014-03-05', -4, 0)",
      "('E1', 'A', NULL, 5, 0)",
      "('E1', 'A', '10000-01-01', 5, 0)",
      "('E1', NULL, '2014-04-01', 1e15, 2)",
      "('E1', '', '2014-03-01', 1e-16, NULL)",
      "('E1 ', NULL, '2014-02-01', NULL, 3)",
      "('E3', 'A', '0001-01-01', 0.1, 0.2)",
      "('E1', 'C', '2014-01-05', 0.5, -1e16)",
      "('E3', 'Á', '9999-12-31', 1, 1)",
  };
  fixture::Database lite;
  const fixture::ScratchServerDatabase server;
  makeMovements(server);
  for (const char* row : rows) {
    // The column list leaves FILA out, so each database numbers the row itself. One row per
    // statement, sent to both in turn, keeps the two numberings equal, and the described texts
    // contain those numbers.
    const std::string insert =
        std::string("INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) VALUES ") + row;
    lite.exec(insert);
    server.exec(insert);
  }
  platform::Connection db;
  ASSERT_TRUE(db.open(lite.path(), platform::Access::ReadOnly).ok());
  platform::MovementReader reader(db);
  const std::vector<std::string> codes = {"E0", "E1  ", "E2", "E3"};
  // One employee a read over two connections makes the pieces arrive separately, yet they must be
  // handed over by position. "E0" has no rows and "E1  " has blanks that both readers must ignore.
  auto stream = PgMovementStream::start(server.uri(), codes, {Way::Ranges, 2, 1});
  for (size_t p = 0; p < codes.size(); ++p) {
    SCOPED_TRACE(codes[p]);
    EmployeeMovements fromSqlite, fromServer;
    reader.read(codes[p], fromSqlite);
    ASSERT_TRUE(stream->take(p, codes[p], fromServer)) << stream->failure();
    EXPECT_EQ(described(fromServer), described(fromSqlite));
  }
}

TEST(PgMovementStream, AReadThatFailsIsToldAndNothingMoreIsHandedOver) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase db;
  const std::vector<std::string> codes = {"E1", "E2"};
  for (const Way way : {Way::Ranges, Way::PerEmployee}) {
    SCOPED_TRACE(way == Way::Ranges ? "ranges" : "per employee");
    // The table does not exist yet. By ranges the failure is told by `take` and `failure`; per
    // employee it may already be thrown by `start`, so both outcomes are accepted.
    try {
      auto stream = PgMovementStream::start(db.uri(), codes, {way, 2, 1});
      EmployeeMovements m;
      EXPECT_FALSE(stream->take(0, "E1", m));
      EXPECT_NE(stream->failure().find("no se pudieron leer los movimientos"), std::string::npos);
      // The name is in lower case because the server folds names written without quotes.
      EXPECT_NE(stream->failure().find("movimientos\" does not exist"), std::string::npos) << stream->failure();
    } catch (const platform::Error& e) {
      // The statement of one employee is prepared when the stream starts.
      EXPECT_EQ(way, Way::PerEmployee);
      EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
  }
  makeMovements(db);
  auto stream = PgMovementStream::start(db.uri(), codes);
  EmployeeMovements m;
  // A code that does not match its position is refused, but the stream is not ended by it:
  // position 1 can still be taken afterwards.
  EXPECT_FALSE(stream->take(0, "E2", m)) << "not the selection's code at that position";
  EXPECT_TRUE(stream->take(1, "E2", m));
  // An employee without movements is a successful take with an empty list, not a failure.
  EXPECT_TRUE(m.movements.empty());
  // The socket directory does not exist, so no connection can be made, and `start` itself must
  // throw instead of leaving the failure to the first `take`.
  const std::string badUri = "postgresql:///no_such_database?host=/nonexistent";
  EXPECT_THROW(PgMovementStream::start(badUri, codes), platform::Error);
}

}  // namespace
