// The rows of a payroll table read back from a file (with SQLite's own
// calls) and from a server (with libpq's), each value in one form on both
// backends, for tests that compare what the commands leave on each.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace backendrows {

using Table = std::vector<std::string>;  // one text per row: its values, each in one form on both backends

inline const std::vector<std::string> kTables = {"EMP",        "PRF",  "VSY", "TNM",          "CPT",
                                                 "PARAMETROS", "ESSO", "TIM", "AGRUPACIONES", "MOVIMIENTOS",
                                                 "VARIABLES",  "EMV",  "RRU", "CORRIDAS",     "RESULTADOS"};
// The tables whose rows the program reads in the order they were written.
inline const std::vector<std::string> kWrittenOrder = {"EMP", "PRF", "VSY", "CPT", "PARAMETROS", "TIM", "MOVIMIENTOS"};

inline bool writtenOrder(const std::string& t) {
  return std::find(kWrittenOrder.begin(), kWrittenOrder.end(), t) != kWrittenOrder.end();
}

inline std::string number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A query's rows on a file or a server, each value in one form: NULL as
// "NULL", numbers as %.17g, texts as stored (their blanks kept), quoted
// when `quoted` (so that a text "NULL" is not NULL). The server's FILA is
// left out: it is the written order, which a file keeps as its rowid.
using Values = std::vector<std::string>;

inline std::vector<Values> fileQuery(const std::string& path, const std::string& sql, bool quoted = false) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Another process may hold the file for a moment (the last connection of
  // a command checkpoints as it closes).
  sqlite3_busy_timeout(db, 10000);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << " in " << sql;
  std::vector<Values> rows;
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    Values row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL:
          row.emplace_back("NULL");
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          row.push_back(number(sqlite3_column_double(s, c)));
          break;
        default: {
          const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
          row.push_back(quoted ? "'" + text + "'" : text);
        }
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// On an open connection (`PGconn*`), or on a connection of its own (`uri`).
inline std::vector<Values> serverQuery(PGconn* c, const std::string& sql, bool quoted = false) {
  PGresult* r = PQexec(c, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c) << " in " << sql;
  std::vector<Values> rows;
  for (int i = 0; i < PQntuples(r); ++i) {
    Values row;
    for (int j = 0; j < PQnfields(r); ++j) {
      if (std::string(PQfname(r, j)) == "fila") continue;
      const Oid type = PQftype(r, j);
      if (PQgetisnull(r, i, j))
        row.emplace_back("NULL");
      else if (type == 701 || type == 20 || type == 23 || type == 1700)  // float8, int8, int4, numeric
        row.push_back(number(std::strtod(PQgetvalue(r, i, j), nullptr)));
      else
        row.push_back(quoted ? "'" + std::string(PQgetvalue(r, i, j)) + "'" : std::string(PQgetvalue(r, i, j)));
    }
    rows.push_back(row);
  }
  PQclear(r);
  return rows;
}

inline std::vector<Values> serverQuery(const std::string& uri, const std::string& sql, bool quoted = false) {
  PGconn* c = PQconnectdb(uri.c_str());
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  std::vector<Values> rows = serverQuery(c, sql, quoted);
  PQfinish(c);
  return rows;
}

inline Table joined(const std::vector<Values>& rows) {
  Table out;
  for (const Values& row : rows) {
    std::string text;
    for (const std::string& v : row) text += v + "|";
    out.push_back(text);
  }
  return out;
}

// The rows of `table` of a file, in written order, texts quoted.
inline Table fileRows(const std::string& path, const std::string& table) {
  return joined(fileQuery(path, "SELECT * FROM " + table + " ORDER BY rowid", true));
}

// The same of a server's table.
inline std::string serverRowsQuery(const std::string& table) {
  std::string sql = "SELECT * FROM " + table + (writtenOrder(table) ? " ORDER BY fila" : "");
  if (table == "RRU" || table == "RESULTADOS") sql += " ORDER BY id";
  if (table == "CORRIDAS") sql += " ORDER BY numero";
  return sql;
}
inline Table serverRows(const std::string& uri, const std::string& table) {
  return joined(serverQuery(uri, serverRowsQuery(table), true));
}
inline Table serverRows(PGconn* c, const std::string& table) {
  return joined(serverQuery(c, serverRowsQuery(table), true));
}

// Rows in no order of their own are compared as sets.
inline Table sortedUnlessOrdered(Table rows, const std::string& table) {
  if (!writtenOrder(table)) std::sort(rows.begin(), rows.end());
  return rows;
}

inline const char* const kTemplateFiles[] = {"TNM", "CPT", "AGRUPACIONES", "PARAMETROS", "PRF",
                                             "VSY", "EMP", "VARIABLES",    "MOVIMIENTOS"};

inline std::string templateFile(const std::string& table) {
  return std::string(RETEFUENTE_SOURCE_DIR) + "/data/plantilla/" + table + ".csv";
}

}  // namespace backendrows
