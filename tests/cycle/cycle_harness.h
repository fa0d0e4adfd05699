// What the calculation run's tests share: day numbers, a clean set of host
// globals for a half-year period, a small company whose employees pass the
// pipeline, and a platform host that records what the run shows the user
// and what it sends to the database.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/day_number.h"
#include "host/globals.h"
#include "platform/platform_host.h"
#include "run/state.h"
#include "tests/support/fixture.h"

namespace cycletest {

inline int32_t day(int y, int m, int d) { return static_cast<int32_t>(host::dayNumber(y, m, d)); }

// The globals are process-wide: every test starts from a clean set, the
// first half of 2014.
inline void resetGlobals(std::string_view filtro = "") {
  host::GLO = host::GloValues{};
  host::SYF = host::SyfValues{};
  host::GLO.F_I = day(2014, 1, 1);
  host::GLO.F_F = day(2014, 6, 30);
  host::GLO.FILTRADO = std::string(filtro);
  host::SYF.ANO = "2014";
  host::SYF.CNFOPCION = "retefuente 1.0";
  host::SYF.DESTINO = "Pantalla";
}

// The year's UVT value, divisors of 6 months and one salary per employee,
// so that every employee the cycle hands to the pipeline comes out without
// an error code.
// A quiet company sets RetDebugEmp blank, so that tracing is off unless a
// test switches it on (not set, it reads "No", which traces the setup).
inline void company(fixture::Database& db, bool quiet = true) {
  if (quiet) db.param("RetDebugEmp", "");
  db.uvt("2014", 27485);
  db.param("RetSemDenB", "6");
  db.grouping("AG", "SUELDO");
}

inline void employeeWithSalary(fixture::Database& db, fixture::Employee e) {
  db.employee(e);
  db.movement(e.code, "SUELDO", "2014-06-30", 3000000);
}

// An employee whose surnames are its code, so that the trace lines that
// name the person name the code.
inline fixture::Employee named(std::string code, std::string hired = "2010-01-01", std::string procedimto = "2") {
  fixture::Employee e;
  e.code = code;
  e.apellidos = code;
  e.nombres = "N";
  e.hired = std::move(hired);
  e.procedimto = std::move(procedimto);
  e.porcRetencion = 99.99;  // no calculation gives this: a row still holding it was not updated
  return e;
}

class RecordingHost : public platform::PlatformHost {
 public:
  explicit RecordingHost(fixture::Database& db, platform::Answers answers = {})
      : PlatformHost(db.path(), std::move(answers)) {}

  struct Box {
    std::string caption;
    std::string text;
    host::Icon icon;
    host::Buttons buttons;
  };
  std::vector<Box> boxes;
  std::vector<std::string> stops;
  std::vector<std::string> selections;  // SQL texts sent as the employee selection
  std::vector<std::string> absenceTypes;  // the type passed to each O_REVAPE
  std::vector<std::string> progressTexts;
  std::string clipboard;
  host::Button sigueAnswer = host::Button::Ok;
  host::StopAnswer stopAnswer = host::StopAnswer::Continue;

  host::Button messageBox(std::string_view caption, std::string_view text, host::Icon icon,
                          host::Buttons buttons) override {
    boxes.push_back({std::string(caption), std::string(text), icon, buttons});
    return caption == platform::kSigueMostrando ? sigueAnswer : host::Button::Ok;
  }
  host::StopAnswer stopMessage(std::string_view text) override {
    stops.emplace_back(text);
    return stopAnswer;
  }
  void setClipboard(std::string_view text) override { clipboard = std::string(text); }
  host::Status selectEmployees(std::string_view sql) override {
    selections.emplace_back(sql);
    return PlatformHost::selectEmployees(sql);
  }
  double O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view type,
                  uint8_t traceSwitch) override {
    absenceTypes.emplace_back(type);
    return PlatformHost::O_REVAPE(grouping, start, end, type, traceSwitch);
  }
  void progressUserText(std::string_view text) override { progressTexts.emplace_back(text); }
};

// A recording host over a fixture database, bound to this thread, with a
// fresh calculation state, inside the run's transaction frame. While it
// lives, read and change the database through it (query, exec), not through
// the fixture's own connection.
struct Harness {
  explicit Harness(fixture::Database& d) : db(d), host(d), run(host) {
    platform::bindHost(&host);
    host.data().beginRun();
  }
  ~Harness() {
    host.data().finishRun();
    platform::bindHost(nullptr);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Fills EMP with the employee's row, as the cycle fetches it.
  void loadEmployee(std::string_view code) {
    ASSERT_TRUE(host.selectEmployees("SELECT * FROM EMP WHERE EMPLEADO = " + platform::sqlLiteral(code)).ok());
    ASSERT_TRUE(host.nextEmployee());
    host.selections.clear();
  }
  // The first column of every row, read through the run's own connection
  // (so that writes not yet committed are seen).
  std::vector<std::string> query(const std::string& sql) {
    std::vector<std::string> out;
    (void)host.data().writePendingTraceLines();  // what a reader of RRU sees
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(host.data().connection().raw(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      out.emplace_back(t != nullptr ? reinterpret_cast<const char*>(t) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  void exec(const std::string& sql) {
    (void)host.data().writePendingTraceLines();  // what a reader of RRU sees
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(host.data().connection().raw(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "") << " in: " << sql;
    sqlite3_free(error);
  }
  std::vector<std::string> trace() { return query("SELECT TEXTO FROM RRU ORDER BY ID"); }
  // Procedimto and PORC_RETENCION of an employee's row, as "2 99.99".
  std::string row(std::string_view code) {
    const std::vector<std::string> r =
        query("SELECT Procedimto || ' ' || PORC_RETENCION FROM EMP WHERE EMPLEADO = '" + std::string(code) + "'");
    return r.empty() ? "no row" : r.front();
  }

  fixture::Database& db;
  RecordingHost host;
  srfsm::Run run;
};

// The trace lines that start with `prefix`.
inline std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (std::string_view(l).substr(0, prefix.size()) == prefix) out.push_back(l);
  return out;
}

}  // namespace cycletest
