// Tiny real payroll databases for tests, and hosts bound to them.
//
//   fixture::Database db;                 // a temporary file with the schema, concept "SRF"
//   db.param("RetSemBas", "ING");          // PARAMETROS of concept SRF
//   db.employee({.code = "E1", .hired = "2014-03-01"});
//   db.grouping("ING", "SUELDO");
//   db.movement("E1", "SUELDO", "2014-03-31", 1000000);
//   fixture::Session s(db);                // a PlatformHost over it, bound to this thread
//   s.loadEmployee("E1");                   // EMP filled as the cycle fetches it
//   s.run.f_I = ...; calculaBase(s.run);
//   EXPECT_EQ(s.trace(), ...);             // the trace lines written so far
//   fixture::Session r(db, fixture::kRecording);  // over a RecordingHost (recording_host.h)
//   ... r.recorded().boxes ...             // the message boxes the run showed
//
// A Session runs inside the run's frame (beginRun .. finishRun), so its
// writes are committed when it ends (or every 100 employees). Rows added
// through the Database while a Session is open go through the Session's
// connection, into its open transaction, and the Session reads them afresh.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/sqlite_toolkit.h"
#include "platform/platform_host.h"
#include "platform/terminal/answers.h"
#include "run/state.h"
#include "tests/support/recording_host.h"

namespace fixture {

struct Employee {
  std::string code = "E1";
  std::string apellidos = "PEREZ GOMEZ";
  std::string nombres = "ANA";
  std::string hired = "2010-01-01";  // ISO date; empty = NULL
  std::string tipoNom = "01";
  std::string claseNom = "1";
  std::string procedimto = "2";
  double porcRetencion = 0;
  std::string centroCosto = "CC1";
  std::string tipoSalario = "B";
  double prcPrestacional = 0;
  std::string estado = "";
  std::string indPLiq = "1";
};

class Session;

// The message with which the payroll database at `path` is refused when
// opened (platform::Error), or "(opened)".
std::string openingError(const std::string& path);

// Leaves beside the database file at `path` the write-ahead log of another
// database (its tables are not the payroll's), as a copy or a restore of the
// wrong files would: SQLite cannot tell that the log is not the file's own.
void leaveForeignLog(const std::string& path);

class Database {
 public:
  Database();  // schema, CPT row ('SRF', 'RETENCION SEMESTRAL'), TNM row '01'
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  // Runs SQL; a failure fails the test with the error.
  void exec(const std::string& sql);
  // One row each.
  void param(std::string_view key, std::string_view value, std::string_view conceptCode = "SRF");
  void employee(const Employee& e);
  void grouping(std::string_view agrupacion, std::string_view concepto);
  void movement(std::string_view emp, std::string_view concepto, std::string_view isoDate, double valor,
                double cantidad = 0);
  void workVariable(std::string_view emp, int numero, double valor);
  void uvt(std::string_view year, double valor);
  // PRF and VSY rows (replacing any).
  void policy(std::string_view claseTImp, double prcDedObl, double prcRentaExn, double prcExn, int varSalud,
              int varVivienda);
  void systemValues(double salMinConv, double salMinLega, double salMinEmpr, std::string_view tipoSalInt,
                    double prcPrestacional, double topeBase, double porcMaximo);
  void taxRow(std::string_view clase, double desde, std::optional<double> hasta, double var1, double var2, double var3);

  // The first column of every row, as text (NULL as "NULL"); a failure
  // fails the test with the error.
  std::vector<std::string> column(const std::string& sql) const;
  std::string value(const std::string& sql) const;
  std::vector<std::string> trace() const { return column("SELECT TEXTO FROM RRU ORDER BY ID"); }

 private:
  friend class Session;
  platform::Connection* liveConnection() const;
  std::string path_;
  // While a Session is open on this database, exec() and the row helpers
  // write through its connection (inside its run, so that nothing waits for
  // a lock) and column()/value() read through it, seeing its uncommitted
  // writes; what the Session had read once and kept is then read again.
  std::vector<Session*> sessions_;
};

// Which host a Session makes: the platform's own, or one that records what
// the run shows and asks (recording_host.h), answering its questions itself.
enum class HostKind { Plain, Recording };
inline constexpr HostKind kRecording = HostKind::Recording;

// A PlatformHost over a fixture database, bound to the calling thread, with
// a fresh calculation state, inside the run's frame; for running the
// routines one at a time. Its writes are visible through trace() and query()
// at once. While it lives, read and change the database through it (or
// through the Database, which then uses its connection).
class Session {
 public:
  explicit Session(Database& db, platform::Answers answers = {});
  Session(Database& db, HostKind kind, platform::Answers answers = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Fills EMP with the employee's row, as the employee cycle fetches it.
  void loadEmployee(std::string_view code);
  // The trace lines written so far, in order.
  std::vector<std::string> trace();
  // The first column of every row, read through the run's own connection
  // (so that writes not yet committed are seen).
  std::vector<std::string> query(const std::string& sql);
  // Runs SQL through the run's own connection.
  void exec(const std::string& sql);
  // Procedimto and PORC_RETENCION of an employee's row, as "2 99.99".
  std::string row(std::string_view code);
  // The recording host. REQUIRES: the Session was made with kRecording.
  RecordingHost& recorded();

  Database& db;
  std::unique_ptr<platform::PlatformHost> hostPtr;
  platform::PlatformHost& host;
  srfsm::Run run;
};

}  // namespace fixture
