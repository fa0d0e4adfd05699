/*
 * Builds small payroll databases in temporary files for tests and runs program code against them
 * through a host. A Database creates the schema and offers calls that insert rows; a Session opens
 * a host on the same file and enters itself in the Database's sessions_. While that list is not
 * empty, the Database works through the newest Session's connection, otherwise through a
 * short-lived one of its own. Sessions hold a reference to their Database, so they must end before
 * it does. SQL errors are reported as test failures rather than thrown, and the test goes on.
 */
#include "tests/support/fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/database/error.h"
#include "platform/database/payroll_data.h"
#include "platform/database/schema.h"

namespace fixture {
namespace {

// A connection of its own, for the database without a Session.
struct Own {
  // Closed with the Own that holds it, so a change made through it is finished before the next
  // helper opens the file.
  platform::Connection db;
  explicit Own(const std::string& path) {
    const host::Status opened = db.open(path, platform::Access::ReadWrite);
    if (!opened.ok()) ADD_FAILURE() << "cannot open " << path << ": " << opened.text;
    // Waits up to 5 s for a lock held by another connection instead of failing at once.
    db.setBusyTimeout(std::chrono::milliseconds(5000));
  }
};

// Runs `sql` with `values` bound; a failure fails the test.
void runBound(platform::Connection& db, const std::string& sql, const std::vector<platform::Value>& values) {
  try {
    (void)db.query(sql, values);
  } catch (const platform::Error& e) {
    ADD_FAILURE() << e.what() << " in: " << sql;
  }
}

// After an error the result is an empty or shortened list, and the failure is already recorded.
std::vector<std::string> readColumn(platform::Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  try {
    for (std::vector<std::string>& row : db.query(sql)) out.push_back(std::move(row.at(0)));
  } catch (const platform::Error& e) {
    ADD_FAILURE() << e.what() << " in: " << sql;
  }
  return out;
}

// mkstemp creates the file, which reserves the name; SQLite accepts the empty file as a new
// database. An unset or empty TMPDIR falls back to /tmp. The characters are copied into a
// terminated buffer because mkstemp writes the final name over the X's.
std::string temporaryPath() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/retefuente-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot create a temporary file from " << pattern;
    return pattern;
  }
  ::close(fd);
  return buf.data();
}

std::unique_ptr<platform::PlatformHost> makeHost(const std::string& path, HostKind kind, platform::Answers answers) {
  if (kind == HostKind::Recording) return std::make_unique<RecordingHost>(path, std::move(answers));
  return std::make_unique<platform::PlatformHost>(path, std::move(answers));
}

}  // namespace

// Only platform::Error becomes text; any other exception goes on to the caller. The data object is
// gone again before "(opened)" is returned.
std::string openingError(const std::string& path) {
  try {
    platform::PayrollData data(path);
  } catch (const platform::Error& e) {
    return e.what();
  }
  return "(opened)";
}

// Puts the write-ahead log of an unrelated database beside the file at path, whose main file is
// left as it is.
void leaveForeignLog(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string other = path + ".otra";
  {
    platform::Connection db;
    ASSERT_TRUE(db.open(other, platform::Access::Create).ok()) << other;
    ASSERT_TRUE(db.exec("PRAGMA journal_mode = WAL; CREATE TABLE otra (x); INSERT INTO otra VALUES (1)").ok());
    // Copied while db is still open, since closing the last connection normally checkpoints the
    // log and deletes it. The enclosing block then closes db before its files are removed.
    fs::copy_file(other + "-wal", path + "-wal", fs::copy_options::overwrite_existing);
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(other + suffix);
}

Database::Database() : path_(temporaryPath()) {
  Own c(path_);
  try {
    platform::createSchema(c.db);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  // These two rows are in each new Database, so a test that adds rows to CPT or TNM has to count
  // them in.
  runBound(c.db, "INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('SRF', 'RETENCION SEMESTRAL')", {});
  runBound(c.db, "INSERT INTO TNM (TIPO_NOM, NOMBRE) VALUES ('01', 'QUINCENAL')", {});
}

Database::~Database() {
  // SQLite may leave side files next to the main one. A suffix that does not exist makes
  // std::remove return an error, which is ignored.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path_ + suffix).c_str());
}

// Null tells the caller to open its own connection. Otherwise the host is told to forget its reads
// and to write its pending trace lines on each call, before the test's statement runs.
platform::Connection* Database::liveConnection() const {
  if (sessions_.empty()) return nullptr;
  sessions_.back()->host.data().forgetReads();
  (void)sessions_.back()->host.data().writePendingTraceLines();  // what a reader of RRU sees
  return &sessions_.back()->host.data().connection();
}

void Database::exec(const std::string& sql) {
  auto run = [&](platform::Connection& db) {
    if (const host::Status s = db.exec(sql); !s.ok()) ADD_FAILURE() << s.text << " in: " << sql;
  };
  if (platform::Connection* live = liveConnection()) return run(*live);
  Own c(path_);
  run(c.db);
}

namespace {
// The caller passes live, so a helper with two statements looks it up once and uses the same
// connection for both. Without a Session, each call opens and closes a connection.
void write(const Database& d, platform::Connection* live, const std::string& sql,
           const std::vector<platform::Value>& values) {
  if (live) return runBound(*live, sql, values);
  Own c(d.path());
  runBound(c.db, sql, values);
}
platform::Value text(std::string_view s) { return s; }
// An empty date is stored as NULL, not as an empty text: "" gives NULL, "2024-01-15" stays as it
// is.
platform::Value dateOrNull(std::string_view s) { return s.empty() ? platform::Value(nullptr) : platform::Value(s); }
}  // namespace

void Database::param(std::string_view key, std::string_view value, std::string_view conceptCode) {
  write(*this, liveConnection(), "INSERT OR REPLACE INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES (?1, ?2, ?3)",
        {text(conceptCode), text(key), text(value)});
}

// Values are bound by position, so the list must keep the order of the column names: thirteen
// columns, ?1 to ?13. Only the hiring date turns into NULL when empty.
void Database::employee(const Employee& e) {
  write(*this, liveConnection(),
        "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, "
        "PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
        {text(e.code), text(e.apellidos), text(e.nombres), dateOrNull(e.hired), text(e.tipoNom), text(e.claseNom),
         text(e.procedimto), e.porcRetencion, text(e.centroCosto), text(e.tipoSalario), e.prcPrestacional,
         text(e.estado), text(e.indPLiq)});
}

void Database::grouping(std::string_view agrupacion, std::string_view concepto) {
  write(*this, liveConnection(), "INSERT INTO AGRUPACIONES (AGRUPACION, CONCEPTO) VALUES (?1, ?2)",
        {text(agrupacion), text(concepto)});
}

void Database::movement(std::string_view emp, std::string_view concepto, std::string_view isoDate, double valor,
                        double cantidad) {
  write(*this, liveConnection(),
        "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) VALUES (?1, ?2, ?3, ?4, ?5)",
        {text(emp), text(concepto), dateOrNull(isoDate), valor, cantidad});
}

void Database::workVariable(std::string_view emp, int numero, double valor) {
  write(*this, liveConnection(), "INSERT OR REPLACE INTO VARIABLES (EMPLEADO, NUMERO, VALOR) VALUES (?1, ?2, ?3)",
        {text(emp), static_cast<int64_t>(numero), valor});
}

void Database::uvt(std::string_view year, double valor) {
  write(*this, liveConnection(), "INSERT OR REPLACE INTO ESSO (NOMBRE, ANO, VALOR) VALUES ('UVT', ?1, ?2)",
        {text(year), valor});
}

// Empties PRF first, so the table ends with this one row however often it is called.
void Database::policy(std::string_view claseTImp, double prcDedObl, double prcRentaExn, double prcExn, int varSalud,
                      int varVivienda) {
  platform::Connection* live = liveConnection();
  write(*this, live, "DELETE FROM PRF", {});
  write(*this, live,
        "INSERT INTO PRF (Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {text(claseTImp), prcDedObl, prcRentaExn, prcExn, static_cast<int64_t>(varSalud),
         static_cast<int64_t>(varVivienda)});
}

// Replaces the content of VSY in the same way: delete everything, then insert one row.
void Database::systemValues(double salMinConv, double salMinLega, double salMinEmpr, std::string_view tipoSalInt,
                            double prcPrestacional, double topeBase, double porcMaximo) {
  platform::Connection* live = liveConnection();
  write(*this, live, "DELETE FROM VSY", {});
  write(*this, live,
        "INSERT INTO VSY (SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, "
        "PORC_MAXIMO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {salMinConv, salMinLega, salMinEmpr, text(tipoSalInt), prcPrestacional, topeBase, porcMaximo});
}

// Adds a row and never replaces one. TIM is read in the order its rows were written, so the order
// of the calls matters. A missing hasta is stored as NULL, which stays distinct from a limit of 0.
void Database::taxRow(std::string_view clase, double desde, std::optional<double> hasta, double var1, double var2,
                      double var3) {
  write(*this, liveConnection(),
        "INSERT INTO TIM (CLASE, DESDE, HASTA, VAR1, VAR2, VAR3) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {text(clase), desde, hasta ? platform::Value(*hasta) : platform::Value(nullptr), var1, var2, var3});
}

// With a Session open the read uses its connection, after its pending trace lines are written.
std::vector<std::string> Database::column(const std::string& sql) const {
  if (!sessions_.empty()) return sessions_.back()->query(sql);
  Own c(path_);
  return readColumn(c.db, sql);
}

// No row at all is a test failure here, so an empty result without a failure means that the value
// itself was empty.
std::string Database::value(const std::string& sql) const {
  std::vector<std::string> rows = column(sql);
  if (rows.empty()) {
    ADD_FAILURE() << "no row from: " << sql;
    return {};
  }
  return rows.front();
}

Session::Session(Database& database, platform::Answers answers) : Session(database, HostKind::Plain, answers) {}

// The Session enters sessions_ last, so the Database starts using its connection only once the
// host is bound and the run has begun.
Session::Session(Database& database, HostKind kind, platform::Answers answers)
    : db(database), hostPtr(makeHost(database.path(), kind, std::move(answers))), host(*hostPtr), run(host) {
  host::bindHost(&host);
  host.data().beginRun();
  db.sessions_.push_back(this);
}

Session::~Session() {
  // Removed by value, so Sessions may end in any order. It happens before finishRun(), and the
  // host stays bound until the run is finished.
  std::erase(db.sessions_, this);
  host.data().finishRun();
  host::bindHost(nullptr);
}

void Session::loadEmployee(std::string_view code) {
  const host::Status s = host.selectEmployees("SELECT * FROM EMP WHERE EMPLEADO = " + platform::sqlLiteral(code));
  ASSERT_TRUE(s.ok()) << s.text << " / " << s.driverText;
  ASSERT_TRUE(host.nextEmployee()) << "employee " << code << " is not in EMP";
  // Drops the selection just made for the setup, so a test sees only those of the code it runs. On
  // a plain host the cast gives null and nothing is cleared.
  if (auto* recording = dynamic_cast<RecordingHost*>(&host)) recording->selections.clear();
}

std::vector<std::string> Session::trace() { return query("SELECT TEXTO FROM RRU ORDER BY ID"); }

std::vector<std::string> Session::query(const std::string& sql) {
  (void)host.data().writePendingTraceLines();  // what a reader of RRU sees
  return readColumn(host.data().connection(), sql);
}

// Goes to the newest Session of the Database, while query() reads from this one; the two differ
// when several Sessions are open.
void Session::exec(const std::string& sql) { db.exec(sql); }

// Joins both columns with a blank: Procedimto "2" and a percentage of 12.5 read "2 12.5".
std::string Session::row(std::string_view code) {
  const std::vector<std::string> r =
      query("SELECT Procedimto || ' ' || PORC_RETENCION FROM EMP WHERE EMPLEADO = " + platform::sqlLiteral(code));
  return r.empty() ? "no row" : r.front();
}

RecordingHost& Session::recorded() {
  auto* recording = dynamic_cast<RecordingHost*>(&host);
  if (!recording) {
    ADD_FAILURE() << "the Session was not made with kRecording";
    // A reference cannot be null, so there is nothing to return for a plain host; the whole test
    // process ends here.
    std::abort();
  }
  return *recording;
}

}  // namespace fixture
