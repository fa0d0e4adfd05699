#include "tests/support/fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "platform/database/error.h"
#include "platform/database/payroll_data.h"
#include "platform/database/schema.h"

namespace fixture {
namespace {

using Value = std::variant<std::nullptr_t, std::string, double, int64_t>;

// A connection of its own, for the database without a Session.
struct Connection {
  sqlite3* db = nullptr;
  explicit Connection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
    sqlite3_busy_timeout(db, 5000);
  }
  ~Connection() { sqlite3_close_v2(db); }
};

void runBound(sqlite3* db, const std::string& sql, const std::vector<Value>& values) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    return;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    if (const auto* t = std::get_if<std::string>(&values[i]))
      sqlite3_bind_text(stmt, at, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    else if (const auto* d = std::get_if<double>(&values[i]))
      sqlite3_bind_double(stmt, at, *d);
    else if (const auto* n = std::get_if<int64_t>(&values[i]))
      sqlite3_bind_int64(stmt, at, *n);
    else
      sqlite3_bind_null(stmt, at);
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
  sqlite3_finalize(stmt);
}

std::vector<std::string> readColumn(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    out.emplace_back(t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, 0)) : "NULL");
  }
  if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql;
  sqlite3_finalize(stmt);
  return out;
}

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

}  // namespace

std::string openingError(const std::string& path) {
  try {
    platform::PayrollData data(path);
  } catch (const platform::Error& e) {
    return e.what();
  }
  return "(opened)";
}

Database::Database() : path_(temporaryPath()) {
  Connection c(path_);
  try {
    { platform::Connection wrapped; (void)wrapped.open(path_, platform::Access::ReadWrite); platform::createSchema(wrapped); }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  runBound(c.db, "INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('SRF', 'RETENCION SEMESTRAL')", {});
  runBound(c.db, "INSERT INTO TNM (TIPO_NOM, NOMBRE) VALUES ('01', 'QUINCENAL')", {});
}

Database::~Database() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path_ + suffix).c_str());
}

sqlite3* Database::liveConnection() const {
  if (sessions_.empty()) return nullptr;
  sessions_.back()->host.data().forgetReads();
  (void)sessions_.back()->host.data().writePendingTraceLines();  // what a reader of RRU sees
  return sessions_.back()->host.data().connection().raw();
}

void Database::exec(const std::string& sql) {
  auto run = [&](sqlite3* db) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      ADD_FAILURE() << (message ? message : sqlite3_errmsg(db)) << " in: " << sql;
    sqlite3_free(message);
  };
  if (sqlite3* live = liveConnection()) return run(live);
  Connection c(path_);
  run(c.db);
}

namespace {
void write(const Database& d, sqlite3* live, const std::string& sql, const std::vector<Value>& values) {
  if (live) return runBound(live, sql, values);
  Connection c(d.path());
  runBound(c.db, sql, values);
}
Value text(std::string_view s) { return std::string(s); }
Value dateOrNull(std::string_view s) { return s.empty() ? Value(nullptr) : Value(std::string(s)); }
}  // namespace

void Database::param(std::string_view key, std::string_view value, std::string_view conceptCode) {
  write(*this, liveConnection(), "INSERT OR REPLACE INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES (?1, ?2, ?3)",
        {text(conceptCode), text(key), text(value)});
}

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

void Database::policy(std::string_view claseTImp, double prcDedObl, double prcRentaExn, double prcExn, int varSalud,
                      int varVivienda) {
  sqlite3* live = liveConnection();
  write(*this, live, "DELETE FROM PRF", {});
  write(*this, live,
        "INSERT INTO PRF (Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {text(claseTImp), prcDedObl, prcRentaExn, prcExn, static_cast<int64_t>(varSalud),
         static_cast<int64_t>(varVivienda)});
}

void Database::systemValues(double salMinConv, double salMinLega, double salMinEmpr, std::string_view tipoSalInt,
                            double prcPrestacional, double topeBase, double porcMaximo) {
  sqlite3* live = liveConnection();
  write(*this, live, "DELETE FROM VSY", {});
  write(*this, live,
        "INSERT INTO VSY (SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, "
        "PORC_MAXIMO) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {salMinConv, salMinLega, salMinEmpr, text(tipoSalInt), prcPrestacional, topeBase, porcMaximo});
}

void Database::taxRow(std::string_view clase, double desde, std::optional<double> hasta, double var1, double var2,
                      double var3) {
  write(*this, liveConnection(),
        "INSERT INTO TIM (CLASE, DESDE, HASTA, VAR1, VAR2, VAR3) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {text(clase), desde, hasta ? Value(*hasta) : Value(nullptr), var1, var2, var3});
}

std::vector<std::string> Database::column(const std::string& sql) const {
  if (!sessions_.empty()) {
    (void)sessions_.back()->host.data().writePendingTraceLines();  // what a reader of RRU sees
    return readColumn(sessions_.back()->host.data().connection().raw(), sql);
  }
  Connection c(path_);
  return readColumn(c.db, sql);
}

std::string Database::value(const std::string& sql) const {
  std::vector<std::string> rows = column(sql);
  if (rows.empty()) {
    ADD_FAILURE() << "no row from: " << sql;
    return {};
  }
  return rows.front();
}

Session::Session(Database& database, platform::Answers answers)
    : db(database),
      hostPtr(std::make_unique<platform::PlatformHost>(database.path(), std::move(answers))),
      host(*hostPtr),
      run(host) {
  platform::bindHost(&host);
  host.data().beginRun();
  db.sessions_.push_back(this);
}

Session::~Session() {
  std::erase(db.sessions_, this);
  host.data().finishRun();
  platform::bindHost(nullptr);
}

void Session::loadEmployee(std::string_view code) {
  const host::Status s = host.selectEmployees("SELECT * FROM EMP WHERE EMPLEADO = " + platform::sqlLiteral(code));
  ASSERT_TRUE(s.ok()) << s.text << " / " << s.driverText;
  ASSERT_TRUE(host.nextEmployee()) << "employee " << code << " is not in EMP";
}

std::vector<std::string> Session::trace() { return query("SELECT TEXTO FROM RRU ORDER BY ID"); }

std::vector<std::string> Session::query(const std::string& sql) {
  (void)host.data().writePendingTraceLines();  // what a reader of RRU sees
  return readColumn(host.data().connection().raw(), sql);
}

}  // namespace fixture
