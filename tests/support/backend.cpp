/*
 * Gives a test one payroll database, kept either in a SQLite file or in a PostgreSQL scratch
 * database, and reads and changes both through the same calls. The constructor settles db_, the
 * path or URI, and later calls branch on onServer() to pick the library. query opens a connection
 * each time, so it sees what other processes have committed; column and value are built on it, and
 * the wait for sessions on value. everything turns the whole database into one text, so two states
 * can be compared as strings.
 */
#include "tests/support/backend.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fixture {

namespace fs = std::filesystem;

std::string nameOf(Backend b) { return b == Backend::File ? "Archivo" : "Servidor"; }

PayrollDatabase::PayrollDatabase(Backend backend) : PayrollDatabase(backend, std::string()) {}

PayrollDatabase::PayrollDatabase(Backend backend, const std::string& templateName) : backend_(backend) {
  if (onServer()) {
    server_.emplace(templateName);
    db_ = server_->uri();
    return;
  }
  // mkdtemp replaces the six X in place, so pattern must be writable and holds the real folder
  // name only after the call. The database file itself is not created here.
  std::string pattern = (fs::temp_directory_path() / "retefuente-nomina-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  db_ = folder_ + "/nomina.db";
}

std::unique_ptr<PayrollDatabase> PayrollDatabase::copyOf(const PayrollDatabase& other) {
  // make_unique cannot reach the private constructor that takes a template name, hence the plain
  // new.
  if (other.onServer())
    return std::unique_ptr<PayrollDatabase>(new PayrollDatabase(other.backend_, other.server_->name()));
  auto copy = std::make_unique<PayrollDatabase>(Backend::File);
  // The checkpoint moves the write-ahead log's content into the main file and empties the log.
  // Without it, copying the one file could miss the latest commits.
  other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  fs::copy_file(other.db_, copy->db_);
  return copy;
}

PayrollDatabase::~PayrollDatabase() {
  // folder_ stays empty on a server, so only a file backend has something to delete. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void PayrollDatabase::exec(const std::string& sql) const {
  if (onServer()) {
    server_->exec(sql);
    return;
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

std::vector<backendrows::Values> PayrollDatabase::query(const std::string& sql) const {
  return onServer() ? backendrows::serverQuery(db_, sql) : backendrows::fileQuery(db_, sql);
}

std::vector<std::string> PayrollDatabase::column(const std::string& sql) const {
  std::vector<std::string> out;
  // A server row can be empty because the fila column is dropped: "SELECT fila FROM EMP" gives one
  // "" per row.
  for (const backendrows::Values& row : query(sql)) out.push_back(row.empty() ? std::string() : row[0]);
  return out;
}

std::string PayrollDatabase::value(const std::string& sql) const {
  const std::vector<std::string> c = column(sql);
  return c.empty() ? std::string() : c[0];
}

backendrows::Table PayrollDatabase::rows(const std::string& table) const {
  return backendrows::sortedUnlessOrdered(
      onServer() ? backendrows::serverRows(db_, table) : backendrows::fileRows(db_, table), table);
}

std::string PayrollDatabase::everything() const {
  std::string out;
  const auto inLayout = [](const std::string& t) {
    return std::find(backendrows::kTables.begin(), backendrows::kTables.end(), t) != backendrows::kTables.end();
  };
  if (!onServer()) {
    for (const std::string& t : column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1")) {
      out += "== " + t + "\n";
      const backendrows::Table r =
          inLayout(t) ? rows(t) : backendrows::sortedUnlessOrdered(backendrows::joined(query("SELECT * FROM " + t)), t);
      for (const std::string& row : r) out += row + "\n";
    }
    return out;
  }
  // On one connection: a connection costs more than most of these queries.
  PGconn* c = PQconnectdb(db_.c_str());
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  const auto first = [&](const std::string& sql) {
    const auto r = backendrows::serverQuery(c, sql);
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
  };
  // PostgreSQL folds unquoted names to lower case; upper() turns emp back into EMP, the spelling
  // inLayout looks for in kTables.
  for (const auto& row :
       backendrows::serverQuery(c, "SELECT upper(tablename) FROM pg_tables WHERE schemaname = 'public' ORDER BY 1")) {
    const std::string& t = row[0];
    out += "== " + t + "\n";
    const backendrows::Table r = backendrows::sortedUnlessOrdered(
        inLayout(t) ? backendrows::serverRows(c, t)
                    : backendrows::joined(backendrows::serverQuery(c, "SELECT * FROM " + t, true)),
        t);
    for (const std::string& line : r) out += line + "\n";
  }
  // What a statement can change outside the tables.
  for (const auto& row : backendrows::serverQuery(
           c,
           "SELECT schemaname || '.' || sequencename || ' ' || coalesce(last_value, 0) FROM pg_sequences ORDER BY 1"))
    out += "sequence " + row[0] + "\n";
  out += "large objects " + first("SELECT count(*) FROM pg_largeobject_metadata") + "\n";
  out +=
      "schema " +
      first(
          "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'") +
      " " +
      first("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'") +
      "\n";
  PQfinish(c);
  return out;
}

void PayrollDatabase::waitForSessionsToEnd() const {
  if (!onServer()) return;
  const std::string sessions =
      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
      "AND application_name LIKE 'retefuente%'";
  // At most 600 pauses of 50 ms, 30 s in all, plus the time of the queries. The count passes
  // through number(), so zero reads exactly "0".
  for (int i = 0; i < 600 && value(sessions) != "0"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(value(sessions), "0") << "a killed command's session is still on the server after 30 s";
}

}  // namespace fixture
