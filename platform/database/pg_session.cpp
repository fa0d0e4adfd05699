/*
 * Gives the session its queries and its view of the server's catalog. PgSession hands out PgQuery
 * objects under numbered names, and each one works through a reference to the session's
 * connection, so it has to be destroyed before the session. A query is bound, then stepped with
 * next() or executed with run(), and reset() makes it ready for new values. Values travel as text
 * in both directions: bind() turns numbers into text and the column readers parse them back. The
 * catalog methods go through the same queries and change names between the server's spelling and
 * the layout's.
 */
#include "platform/database/pg_session.h"

#include <cstdio>
#include <cstdlib>

#include "host/fixed_text.h"

namespace platform {

namespace {

// Rows a streamed query fetches at a time.
constexpr int kFetchRows = 4000;

std::string doubleText(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// A table's name as the server holds it: made unquoted, so folded to lower
// case (dialect().identifier()).
std::string serverName(std::string_view name) {
  // The catalog compares relname exactly, case included, so a name in the wrong case would find no
  // table. A name that identifier() puts in quotes keeps its case.
  std::string out(name);
  const std::string quoted = serverDialect().identifier(name);
  if (quoted.empty() || quoted[0] != '"')
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class PgQuery : public SqlQuery {
 public:
  PgQuery(PgConnection& db, std::string name, std::string_view sql, bool streamed)
      : db_(db), name_(std::move(name)), streamed_(streamed) {
    // An ordinary query reaches the server here; a streamed one is only kept as text, so an error
    // in its SQL shows at the first next().
    const std::string text = serverDialect().placeholders(sql);
    if (streamed_)
      sql_ = text;
    else
      db_.prepare(name_, text);
  }
  ~PgQuery() override {
    try {
      closeCursor();
      if (!streamed_ && db_.isOpen()) db_.exec("DEALLOCATE " + name_);
    } catch (const Error&) {
      // A transaction that failed refuses every command until its end; the
      // statement goes with the session.
    }
  }
  PgQuery(const PgQuery&) = delete;
  PgQuery& operator=(const PgQuery&) = delete;

  // Drops the bound values as well as the rows, so every parameter has to be bound again. The
  // statement prepared on the server stays.
  SqlQuery& reset() override {
    closeCursor();
    params_.clear();
    result_ = PgResult();
    executed_ = false;
    row_ = -1;
    return *this;
  }
  SqlQuery& bind(int index, std::string_view text) override { return set(index, std::string(text)); }
  SqlQuery& bind(int index, double value) override { return set(index, doubleText(value)); }
  SqlQuery& bind(int index, int64_t value) override { return set(index, std::to_string(value)); }
  SqlQuery& bindNull(int index) override { return set(index, std::nullopt); }

  bool next() override {
    if (!executed_) {
      executed_ = true;
      row_ = -1;
      if (streamed_) {
        // PostgreSQL drops a cursor without WITH HOLD when its transaction ends, so a streamed
        // query needs one transaction open from its first next() to its last. The flag is set
        // after the command, so a DECLARE that throws leaves nothing to close.
        db_.exec("DECLARE " + name_ + " NO SCROLL CURSOR FOR " + sql_, params_);
        cursorOpen_ = true;
        fetch();
      } else {
        result_ = db_.run(name_, params_);
      }
    }
    if (++row_ < result_.rows()) return true;
    // A batch shorter than 4000 rows is the last. With 9000 rows the batches are 4000, 4000 and
    // 1000, and the third ends the loop without asking again; with 8000 a third, empty batch is
    // fetched and next() returns false.
    if (!streamed_ || result_.rows() < kFetchRows) return false;
    fetch();
    row_ = 0;
    return row_ < result_.rows();
  }
  int64_t run() override {
    // Marked as executed so that a next() after it reads the rows this run returned instead of
    // executing the statement again.
    executed_ = true;
    result_ = db_.run(name_, params_);
    return result_.affected();
  }
  int columnCount() const override { return result_.columns(); }
  bool isNull(int column) const override { return result_.isNull(row_, column); }
  std::string_view text(int column) const override { return result_.value(row_, column); }
  double real(int column) const override {
    // NULL reads as 0 here and in integer(); isNull() tells it from a stored zero. The text is
    // copied because strtod needs a terminating NUL, which a string_view does not promise.
    if (isNull(column)) return 0;
    return std::strtod(std::string(text(column)).c_str(), nullptr);
  }
  int64_t integer(int column) const override {
    if (isNull(column)) return 0;
    return std::strtoll(std::string(text(column)).c_str(), nullptr, 10);
  }

 private:
  SqlQuery& set(int index, std::optional<std::string> value) {
    // Parameters count from 1, so index must be at least 1. They may be bound in any order:
    // binding 3 first makes room for three.
    const size_t at = static_cast<size_t>(index - 1);
    if (params_.size() <= at) params_.resize(at + 1);
    params_[at] = std::move(value);
    return *this;
  }
  void fetch() { result_ = db_.exec("FETCH " + std::to_string(kFetchRows) + " FROM " + name_); }
  void closeCursor() {
    if (!cursorOpen_) return;
    // Cleared before the command, so a CLOSE that throws is not sent again by the destructor.
    cursorOpen_ = false;
    db_.exec("CLOSE " + name_);
  }

  PgConnection& db_;
  std::string name_, sql_;
  bool streamed_;
  PgParams params_;
  PgResult result_;
  bool executed_ = false, cursorOpen_ = false;
  int row_ = -1;
};

}  // namespace

PgSession::PgSession(const std::string& uri, const std::string& applicationName) : connection_(uri, applicationName) {}

void PgSession::exec(const std::string& sql) { connection_.exec(sql); }

std::unique_ptr<SqlQuery> PgSession::prepare(std::string_view sql, bool streamed) {
  // Statement names belong to one server session, so a counter in each PgSession keeps them apart:
  // retefuente_q1, retefuente_q2 and so on.
  return std::make_unique<PgQuery>(connection_, "retefuente_q" + std::to_string(++prepared_), sql, streamed);
}

std::vector<std::string> PgSession::tableNames() {
  std::vector<std::string> names;
  // Takes ordinary and partitioned tables. The "C" collation orders by bytes, so the order does
  // not change with the database's locale.
  for (const auto& row :
       query("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') ORDER BY c.relname COLLATE \"C\""))
    names.push_back(layoutSpelling(row[0]));
  return names;
}

std::vector<CatalogColumn> PgSession::columns(const std::string& table) {
  std::vector<CatalogColumn> out;
  const std::string name = serverName(table);
  // The join to the primary key is a LEFT JOIN, so a table without one still lists its columns,
  // and coalesce makes their key flag false. System and dropped columns also have rows in
  // pg_attribute and are filtered out. The row-order column is recognized as an identity GENERATED
  // ALWAYS, not by its name.
  for (const auto& row : query(
           "SELECT a.attname, format_type(a.atttypid, a.atttypmod), coalesce(a.attnum = ANY (i.indkey::int2[]), false) "
           "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = c.oid "
           "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
           "WHERE n.nspname = current_schema() AND c.relname = ?1 AND c.relkind IN ('r', 'p') "
           "AND a.attnum > 0 AND NOT a.attisdropped AND a.attidentity <> 'a' ORDER BY a.attnum",
           {std::string_view(name)}, ""))
    out.push_back({layoutSpelling(table, row[0]), row[1], row[2] == "t"});
  return out;
}

bool PgSession::hasIndexes(const std::string& table) {
  const Rows rows = query(
      "SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
      "JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND c.relname = ?1 AND NOT i.indisprimary",
      {std::string_view(serverName(table))});
  // The primary key's index is not counted. A table that does not exist counts 0, so it gives
  // false as well.
  return !rows.empty() && rows[0][0] != "0";
}

void PgSession::afterBulkLoad(const std::string& table) {
  // Statistics for the planner, and the visibility map that lets a scan read
  // the index alone. Outside any transaction, as VACUUM must be.
  connection_.exec("VACUUM (ANALYZE) " + serverDialect().identifier(table));
}

void PgSession::close() { connection_.close(); }

}  // namespace platform
