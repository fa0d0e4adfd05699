// `retefuente copiar ORIGEN DESTINO`: a whole company from one payroll
// database to another, each a SQLite file or a server's, all or nothing.
//
// Every table of the layout (payroll_layout.h) is read from the origin in
// its written order (SQLite's rowid, the server's FILA) inside one read
// transaction, so that the copy is of one instant, and written into the
// destination in one transaction, its row numbers (RRU.ID, CORRIDAS.NUMERO,
// RESULTADOS.ID) kept. Each value is checked against its column's kind
// before it is sent: a SQLite file does not enforce its types, and a text
// in a column of numbers or a date that does not exist is refused naming
// the table, the row and the column. The destination must be new (init):
// only its reference data (ESSO, TIM) is replaced by the origin's. Into a
// server the rows go by COPY, a stream a table (a statement a row would
// cost a round trip each: minutes for a company's movements).
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/commands.h"
#include "app/session.h"
#include "host/day_number.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/payroll_layout.h"
#include "platform/database/pg_bulk_load.h"
#include "platform/database/pg_session.h"
#include "platform/database/run_tables.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/servidor.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

constexpr const char* kCommand = "copiar";

bool referenceTable(std::string_view table) { return table == "ESSO" || table == "TIM"; }

bool sameDatabase(const std::string& a, const std::string& b) {
  if (platform::isServerUri(a) || platform::isServerUri(b))
    return platform::isServerUri(a) && platform::isServerUri(b) &&
           platform::serverDisplayName(a) == platform::serverDisplayName(b);
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// The columns of the layout's `table` that both databases have, in the
// layout's order.
std::vector<const platform::LayoutColumn*> sharedColumns(const platform::LayoutTable& table,
                                                         const std::vector<platform::CatalogColumn>& origin,
                                                         const std::vector<platform::CatalogColumn>& destination) {
  auto has = [](const std::vector<platform::CatalogColumn>& cs, const char* name) {
    for (const platform::CatalogColumn& c : cs)
      if (c.name == name) return true;
    return false;
  };
  std::vector<const platform::LayoutColumn*> out;
  for (const platform::LayoutColumn& c : table.columns)
    if (has(origin, c.name) && has(destination, c.name)) out.push_back(&c);
  return out;
}

bool wholeText(const std::string& text, bool integer) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  if (integer)
    (void)std::strtoll(text.c_str(), &end, 10);
  else
    (void)std::strtod(text.c_str(), &end);
  return errno != ERANGE && end == text.c_str() + text.size();
}

// Where a row's values go: a statement's parameters, by number, or a COPY
// stream, in order (the columns are copied in order).
class RowSink {
 public:
  explicit RowSink(platform::SqlQuery& statement) : statement_(&statement) {}
  explicit RowSink(platform::PgBulkLoad& load) : load_(&load) {}
  void bindNull(int at) { statement_ ? (void)statement_->bindNull(at) : (void)load_->null(); }
  void bind(int at, std::string_view v) { statement_ ? (void)statement_->bind(at, v) : (void)load_->text(v); }
  void bind(int at, double v) { statement_ ? (void)statement_->bind(at, v) : (void)load_->real(v); }
  void bind(int at, int64_t v) { statement_ ? (void)statement_->bind(at, v) : (void)load_->whole(v); }

 private:
  platform::SqlQuery* statement_ = nullptr;
  platform::PgBulkLoad* load_ = nullptr;
};

// Copies one value of row `row`, refusing what the destination's column
// cannot hold.
void copyValue(platform::SqlQuery& from, int column, RowSink& to, const platform::LayoutTable& table,
               const platform::LayoutColumn& c, int64_t row) {
  const int at = column + 1;
  if (from.isNull(column)) {
    to.bindNull(at);
    return;
  }
  const std::string text(from.text(column));
  auto refuse = [&](const char* why) { return Refused(texts::copyValueRefused(table.name, row, c.name, text, why)); };
  switch (c.kind) {
    case platform::ColumnKind::Text:
    case platform::ColumnKind::TextOrNull:
      if (text.find('\0') != std::string::npos) throw refuse("un carácter NUL");
      to.bind(at, std::string_view(text));
      return;
    case platform::ColumnKind::Real:
      if (!wholeText(text, false)) throw refuse("no es un número");
      to.bind(at, from.real(column));
      return;
    case platform::ColumnKind::Integer:
    case platform::ColumnKind::Counter:
    case platform::ColumnKind::Required:
    case platform::ColumnKind::Id:
      if (!wholeText(text, true)) throw refuse("no es un número entero");
      to.bind(at, from.integer(column));
      return;
    case platform::ColumnKind::Date:
      // No date: NULL on a server, as an empty text is.
      if (text.empty()) {
        to.bindNull(at);
        return;
      }
      if (!host::parseIsoDate(text)) throw refuse("no es una fecha AAAA-MM-DD");
      to.bind(at, std::string_view(text));
      return;
  }
}

// Copies `table`'s rows; returns how many.
int64_t copyTable(platform::SqlSession& origin, platform::SqlSession& destination, const platform::LayoutTable& table,
                  const std::vector<const platform::LayoutColumn*>& columns) {
  std::string list, values;
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? ", " : "") + std::string(columns[i]->name);
    values += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  std::string select = "SELECT " + list + " FROM " + table.name;
  // The order the rows were written in, which the run reads.
  if (origin.dialect().backend() == platform::Backend::Sqlite || table.writtenOrder)
    select += std::string(" ORDER BY ") + origin.dialect().writtenOrder();
  const std::unique_ptr<platform::SqlQuery> read = origin.prepare(select, true);
  int64_t row = 0;
  read->reset();
  if (auto* server = dynamic_cast<platform::PgSession*>(&destination)) {
    // The server names the line of the stream it refused: the row's number.
    auto refused = [&](const platform::Error& e) {
      std::smatch line;
      const std::string why = e.what();
      return Refused(texts::copyRowRefused(
          table.name,
          std::regex_search(why, line, std::regex("COPY [a-z_]+, line ([0-9]+)")) ? std::stoll(line[1]) : row, why));
    };
    // A failed read of the origin is the origin's, not a refusal of the stream.
    auto next = [&] {
      try {
        return read->next();
      } catch (const platform::ServerError& e) {
        throw platform::Error(e.what());
      }
    };
    try {
      platform::PgBulkLoad load(server->connection(), table.name, list);
      RowSink to(load);
      while (next()) {
        ++row;
        for (size_t i = 0; i < columns.size(); ++i) copyValue(*read, static_cast<int>(i), to, table, *columns[i], row);
        load.endRow();
      }
      load.finish();
    } catch (const platform::ServerError& e) {
      throw refused(e);
    }
  } else {
    const std::unique_ptr<platform::SqlQuery> write =
        destination.prepare("INSERT INTO " + std::string(table.name) + " (" + list + ") VALUES (" + values + ")");
    RowSink to(*write);
    while (read->next()) {
      ++row;
      write->reset();
      for (size_t i = 0; i < columns.size(); ++i) copyValue(*read, static_cast<int>(i), to, table, *columns[i], row);
      try {
        write->run();
      } catch (const platform::Error& e) {
        throw Refused(texts::copyRowRefused(table.name, row, e.what()));
      }
    }
  }
  for (const platform::LayoutColumn* c : columns)
    if (c->kind == platform::ColumnKind::Id) destination.exec(destination.dialect().afterIdsGiven(table.name, c->name));
  return row;
}

}  // namespace

int copyCommand(const std::vector<std::string>& words) {
  const Arguments args(kCommand, words, {}, {});
  args.expectPositional({"ORIGEN", "DESTINO"});
  const std::string& from = args.positional()[0];
  const std::string& to = args.positional()[1];
  if (sameDatabase(from, to)) throw Refused(texts::copySameDatabase());
  const std::unique_ptr<platform::SqlSession> origin = openSession(from, kCommand);
  const std::unique_ptr<platform::SqlSession> destination = openSession(to, kCommand);

  int64_t rows = 0, tables = 0;
  try {
    // One instant of the origin; the destination written whole or not at all.
    origin->exec(origin->dialect().backend() == platform::Backend::Server
                     ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                     : "BEGIN");
    destination->exec(destination->dialect().beginWrite());
    // A file made before the run record existed gets its tables.
    if (auto* file = dynamic_cast<platform::SqliteSession*>(destination.get()))
      platform::createRunTables(file->connection());
    std::string filled;
    for (const platform::LayoutTable& t : platform::payrollLayout()) {
      if (referenceTable(t.name) || destination->columns(t.name).empty()) continue;
      if (destination->query(std::string("SELECT count(*) FROM ") + t.name)[0][0] != "0")
        filled += (filled.empty() ? "" : ", ") + std::string(t.name);
    }
    if (!filled.empty()) throw Refused(texts::copyDestinationHasData(destination->name(), filled));
    for (const platform::LayoutTable& t : platform::payrollLayout()) {
      const std::vector<platform::CatalogColumn> have = origin->columns(t.name);
      if (have.empty()) continue;  // a file made before the run record
      if (referenceTable(t.name)) destination->exec(std::string("DELETE FROM ") + t.name);
      rows += copyTable(*origin, *destination, t, sharedColumns(t, have, destination->columns(t.name)));
      ++tables;
    }
    destination->exec("COMMIT");
    origin->exec("ROLLBACK");
  } catch (const platform::Error& e) {
    rollbackQuietly(*destination);
    throw Refused(texts::commandPrefix(kCommand) + e.what());
  } catch (...) {
    rollbackQuietly(*destination);
    throw;
  }
  for (const platform::LayoutTable& t : platform::payrollLayout()) {
    try {
      destination->afterBulkLoad(t.name);
    } catch (const platform::Error&) {
      // The rows are in: statistics are the server's autovacuum's to gather.
    }
  }
  std::cout << texts::copyDone(origin->name(), destination->name(), tables, rows) << "\n";
  return kDone;
}

}  // namespace app
