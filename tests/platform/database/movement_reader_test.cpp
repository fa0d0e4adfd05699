// One employee's movements read in one pass: concepts together in order,
// each concept's movements by date and then as written, damage counted; the
// same whether or not the scan comes in index order. And the read-ahead of a
// selection: only what was read whole for the employee asked for is handed
// over.
#include "platform/database/movement_reader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/day_number.h"
#include "tests/support/fixture.h"

namespace {

using fixture::Database;

// A connection of its own to the fixture's file.
struct Raw {
  platform::Connection db;
  explicit Raw(const std::string& path) { EXPECT_TRUE(db.open(path, platform::Access::ReadWrite).ok()) << path; }
  void exec(const char* sql) { ASSERT_TRUE(db.exec(sql).ok()) << sql; }
};

// "CONCEPT:day-rowid-valor-cantidad ..." of what was read.
std::string described(const platform::EmployeeMovements& m) {
  std::string out;
  for (size_t c = 0; c < m.concepts.size(); ++c) {
    out += (c ? " " : "") + m.concepts[c] + ":";
    for (size_t i = m.conceptStart[c]; i < m.conceptStart[c + 1]; ++i) {
      const platform::Movement& v = m.movements[i];
      out += " " + host::isoDate(v.day).substr(5) + "/" + std::to_string(v.rowid) + "/" +
             std::to_string(static_cast<long>(v.valor)) + "/" + std::to_string(static_cast<long>(v.cantidad));
    }
  }
  return out;
}

TEST(MovementReader, ConceptsTogetherInOrderEachByDateThenAsWrittenWithOrWithoutTheIndex) {
  Database db;
  db.movement("E1", "C", "2014-01-05", 1);                                          // rowid 1
  db.movement("E1", "A", "2014-02-05", 2, 1);                                       // 2
  db.movement("E2", "A", "2014-02-05", 99);                                         // 3, another employee
  db.movement("E1", "B ", "2014-03-05", 3);                                         // 4, trailing blank
  db.movement("E1", "A", "2014-01-05", 9);                                          // 5: earlier date, written later
  db.movement("E1", "B", "2014-03-05", -4);                                         // 6: same day, smaller amount
  db.movement("E1", "A", "", 5);                                                    // 7: no date
  db.movement("E1", "A", "2014-02-30", 5);                                          // 8: no such date
  db.exec("INSERT INTO MOVIMIENTOS VALUES ('E1', 'C', '2014-01-06', 'x', 1e300)");  // 9
  const std::string want = "A: 01-05/5/9/0 02-05/2/2/1 B: 03-05/4/3/0 03-05/6/-4/0 C: 01-05/1/1/0 01-06/9/0/0";
  for (const bool withIndex : {true, false}) {
    SCOPED_TRACE(withIndex ? "through the index" : "without the index");
    Raw raw(db.path());
    if (!withIndex) raw.exec("DROP INDEX MOVIMIENTOS_EMP_CPT_FECHA");
    platform::MovementReader reader(raw.db);
    platform::EmployeeMovements m;
    reader.read("E1   ", m);
    EXPECT_EQ(m.code, "E1");
    EXPECT_EQ(m.rc, SQLITE_DONE);
    EXPECT_EQ(described(m), want);
    EXPECT_EQ(m.undated, 2);
    EXPECT_EQ(m.badValor.count, 1);
    EXPECT_EQ(m.badValor.first, "'x'");
    EXPECT_EQ(m.badCantidad.count, 1);
    reader.read("E9", m);  // nothing left of the last employee
    EXPECT_EQ(described(m), "");
    EXPECT_EQ(m.undated, 0);
    EXPECT_EQ(m.badValor.count, 0);
    EXPECT_EQ(m.conceptStart, std::vector<size_t>{0});
  }
}

TEST(MovementPrefetch, HandsOverOnlyWhatWasReadForTheEmployeeAskedFor) {
  Database db;
  for (int e = 1; e <= 40; ++e) db.movement("E" + std::to_string(e), "SUELDO", "2014-01-31", e);
  {
    Raw raw(db.path());
    raw.exec("PRAGMA journal_mode = WAL");
  }
  std::vector<std::string> codes;
  for (int e = 1; e <= 40; ++e) codes.push_back("E" + std::to_string(e) + (e % 2 ? "  " : ""));
  auto prefetch = platform::MovementPrefetch::start(db.path(), codes);
  ASSERT_NE(prefetch, nullptr);
  platform::EmployeeMovements m;
  ASSERT_TRUE(prefetch->take(0, "E1", m));
  EXPECT_EQ(described(m), "SUELDO: 01-31/1/1/0");
  EXPECT_FALSE(prefetch->take(1, "E9", m)) << "another employee's code at that position";
  EXPECT_EQ(described(m), "SUELDO: 01-31/1/1/0") << "left as it was";
  ASSERT_TRUE(prefetch->take(36, "E37 ", m));  // the ones between are dropped
  EXPECT_EQ(described(m), "SUELDO: 01-31/37/37/0");
  EXPECT_EQ(m.code, "E37");
  EXPECT_FALSE(prefetch->take(36, "E37", m)) << "handed over once";
  ASSERT_TRUE(prefetch->take(38, "E39", m));
  EXPECT_EQ(described(m), "SUELDO: 01-31/39/39/0") << "in buffers used before";
  EXPECT_FALSE(prefetch->take(40, "E41", m)) << "past the selection";
  prefetch.reset();  // stops with entries unread

  Raw raw(db.path());
  raw.exec("PRAGMA journal_mode = DELETE");
  EXPECT_EQ(platform::MovementPrefetch::start(db.path(), codes), nullptr)
      << "a reader beside the run's writer only with a write-ahead log";
}

}  // namespace
