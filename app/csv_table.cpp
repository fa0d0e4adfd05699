#include "app/csv_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/cli.h"
#include "app/csv.h"
#include "app/database.h"
#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/schema.h"

namespace app {

namespace {

namespace fs = std::filesystem;

enum class Kind { Text, Real, Integer, Date };

struct Column {
  std::string name;  // as the schema spells it
  Kind kind = Kind::Text;
  std::string declared;
};

Kind kindOf(const std::string& declaredType) {
  const std::string t = host::upper(declaredType);
  if (t.find("DATE") != std::string::npos) return Kind::Date;
  if (t.find("INT") != std::string::npos) return Kind::Integer;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos || t.empty())
    return Kind::Text;
  return Kind::Real;
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw Refused("retefuente: database error: " + std::string(sqlite3_errmsg(db)));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  std::string text(int column) const {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t != nullptr ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The table's name as the schema spells it; empty when there is none.
std::string schemaTableName(sqlite3* db, std::string_view table, std::string& known) {
  Statement s(db,
              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
              "ORDER BY name");
  std::string found;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    const std::string name = s.text(0);
    known += (known.empty() ? "" : ", ") + name;
    if (host::equalsNoCase(name, table) && host::rtrim(table).size() == table.size()) found = name;
  }
  return found;
}

std::vector<Column> schemaColumns(sqlite3* db, const std::string& table) {
  Statement s(db, "SELECT name, type FROM pragma_table_info(?1)");
  sqlite3_bind_text(s.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<Column> columns;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    Column c;
    c.name = s.text(0);
    c.declared = s.text(1);
    c.kind = kindOf(c.declared);
    columns.push_back(std::move(c));
  }
  return columns;
}

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Files above this size into an empty table count as a bulk load.
constexpr size_t kBigFile = 1u << 20;

bool hasIndexes(sqlite3* db, const std::string& table) {
  Statement s(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
  sqlite3_bind_text(s.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_int(s.get(), 0) > 0;
}

bool isEmpty(sqlite3* db, const std::string& table) {
  Statement s(db, "SELECT NOT EXISTS (SELECT 1 FROM " + quoted(table) + ")");
  return sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_int(s.get(), 0) != 0;
}

// The savepoint of one file: undone unless released.
class Savepoint {
 public:
  explicit Savepoint(sqlite3* db) : db_(db) { execSql(db, "SAVEPOINT csv_load"); }
  ~Savepoint() {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK TO csv_load", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE csv_load", nullptr, nullptr, nullptr);
  }
  void release() {
    execSql(db_, "RELEASE csv_load");
    db_ = nullptr;
  }

 private:
  sqlite3* db_;
};

}  // namespace

int64_t loadCsvIntoTable(sqlite3* db, std::string_view tableName, const std::string& file,
                         const std::set<std::string>& skipped) {
  std::string known;
  const std::string table = schemaTableName(db, tableName, known);
  if (table.empty())
    throw Refused("retefuente: the payroll database has no table '" + std::string(tableName) + "' (tables: " + known +
                  ")");
  const std::vector<Column> columns = schemaColumns(db, table);

  std::ifstream in = openTextFile(file);
  std::error_code ec;
  const bool big = fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kBigFile && !ec;
  CsvReader reader(in, file);
  CsvRecord header;
  if (!reader.next(header))
    throw Refused("retefuente: " + file + " is empty; its first line must name the columns");

  // The header: each name once, each a column of the table (or skipped).
  std::vector<int> target(header.fields.size(), -1);  // index into columns, -1 = skipped
  std::set<std::string> seen;
  std::string list;
  for (const Column& c : columns) list += (list.empty() ? "" : ", ") + c.name;
  for (size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name(host::ltrim(host::rtrim(header.fields[f])));
    if (name.empty())
      throw Refused("retefuente: " + file + " line " + std::to_string(header.line) + ": column " +
                    std::to_string(f + 1) + " of the header has no name");
    if (!seen.insert(lower(name)).second)
      throw Refused("retefuente: " + file + " line " + std::to_string(header.line) + ": column " + name +
                    " is named twice");
    if (skipped.count(lower(name)) != 0) continue;
    for (size_t c = 0; c < columns.size(); ++c)
      if (host::equalsNoCase(columns[c].name, name)) target[f] = static_cast<int>(c);
    if (target[f] < 0)
      throw Refused("retefuente: " + file + " line " + std::to_string(header.line) + ": table " + table +
                    " has no column " + name + " (columns: " + list + ")");
  }

  std::string sql = "INSERT INTO " + quoted(table) + " (";
  std::string values;
  int bound = 0;
  for (int t : target) {
    if (t < 0) continue;
    sql += (bound > 0 ? ", " : "") + quoted(columns[static_cast<size_t>(t)].name);
    values += bound > 0 ? ", ?" : "?";
    ++bound;
  }
  if (bound == 0) throw Refused("retefuente: " + file + ": the header names no column of table " + table);
  sql += ") VALUES (" + values + ")";

  Savepoint savepoint(db);
  // A big file into an empty indexed table (the first load of the history):
  // rows in any order would be sorted into the index one by one; building
  // the indexes once after the load is cheaper. Not into a table that holds
  // rows already, whose index would be rebuilt whole for a few rows. Inside
  // the savepoint, so a refused file leaves the indexes as they were.
  const bool rebuildIndexes = big && hasIndexes(db, table) && isEmpty(db, table);
  if (rebuildIndexes) platform::dropIndexes(db);
  Statement insert(db, sql);
  int64_t rows = 0;
  CsvRecord rec;
  while (reader.next(rec)) {
    const std::string at = file + " line " + std::to_string(rec.line);
    if (rec.fields.size() != header.fields.size())
      throw Refused("retefuente: " + at + ": " + std::to_string(rec.fields.size()) + " fields, but the header has " +
                    std::to_string(header.fields.size()));
    sqlite3_reset(insert.get());
    sqlite3_clear_bindings(insert.get());
    int param = 0;
    for (size_t f = 0; f < rec.fields.size(); ++f) {
      if (target[f] < 0) continue;
      ++param;
      const Column& column = columns[static_cast<size_t>(target[f])];
      const std::string& cell = rec.fields[f];
      const std::string trimmed(host::ltrim(host::rtrim(cell)));
      auto refuse = [&](const std::string& expected) {
        throw Refused("retefuente: " + at + ", column " + column.name + ": '" + cell + "' is not " + expected);
      };
      if (column.kind == Kind::Text) {
        sqlite3_bind_text(insert.get(), param, cell.data(), static_cast<int>(cell.size()), SQLITE_TRANSIENT);
        continue;
      }
      if (trimmed.empty()) {
        sqlite3_bind_null(insert.get(), param);
        continue;
      }
      switch (column.kind) {
        case Kind::Real: {
          errno = 0;
          char* end = nullptr;
          const double v = std::strtod(trimmed.c_str(), &end);
          if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(v) ||
              trimmed.find_first_of("xXpP") != std::string::npos)
            refuse("a number (a point before the decimals, no thousands separator)");
          sqlite3_bind_double(insert.get(), param, v);
          break;
        }
        case Kind::Integer: {
          errno = 0;
          char* end = nullptr;
          const long long v = std::strtoll(trimmed.c_str(), &end, 10);
          if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE) refuse("a whole number");
          sqlite3_bind_int64(insert.get(), param, v);
          break;
        }
        case Kind::Date: {
          const auto day = host::parseIsoDate(trimmed);
          if (!day) refuse("a date YYYY-MM-DD");
          const std::string iso = host::isoDate(*day);
          sqlite3_bind_text(insert.get(), param, iso.c_str(), -1, SQLITE_TRANSIENT);
          break;
        }
        case Kind::Text:
          break;
      }
    }
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
      throw Refused("retefuente: " + at + ": the row is refused by table " + table + ": " + sqlite3_errmsg(db));
    ++rows;
  }
  if (rebuildIndexes) platform::createIndexes(db);
  savepoint.release();
  return rows;
}

}  // namespace app
