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
#include "platform/database/error.h"
#include "platform/database/schema.h"
#include "platform/texts/import.h"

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

// Every row of a query of the schema, as text; a failure refuses the file.
platform::Rows schemaRows(platform::Connection& db, const std::string& sql,
                          const std::vector<platform::Value>& params = {}) {
  try {
    return db.query(sql, params, "");
  } catch (const platform::Error& e) {
    throw Refused(texts::importDatabaseError(e.what()));
  }
}

// The table's name as the schema spells it; empty when there is none.
std::string schemaTableName(platform::Connection& db, std::string_view table, std::string& known) {
  std::string found;
  const std::string tables =
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
  for (const auto& row : schemaRows(db, tables)) {
    const std::string& name = row[0];
    known += (known.empty() ? "" : ", ") + name;
    if (host::equalsNoCase(name, table) && host::rtrim(table).size() == table.size()) found = name;
  }
  return found;
}

std::vector<Column> schemaColumns(platform::Connection& db, const std::string& table) {
  std::vector<Column> columns;
  for (const auto& row : schemaRows(db, "SELECT name, type FROM pragma_table_info(?1)", {table})) {
    Column c;
    c.name = row[0];
    c.declared = row[1];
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

bool hasIndexes(platform::Connection& db, const std::string& table) {
  const platform::Rows rows = schemaRows(
      db, "SELECT count(*) > 0 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL", {table});
  return !rows.empty() && rows[0][0] == "1";
}

bool isEmpty(platform::Connection& db, const std::string& table) {
  const platform::Rows rows = schemaRows(db, "SELECT NOT EXISTS (SELECT 1 FROM " + quoted(table) + ")");
  return !rows.empty() && rows[0][0] == "1";
}

// The savepoint of one file: undone unless released.
class Savepoint {
 public:
  explicit Savepoint(platform::Connection& db) : db_(&db) { execSql(db, "SAVEPOINT csv_load"); }
  ~Savepoint() {
    if (db_ == nullptr) return;
    (void)db_->exec("ROLLBACK TO csv_load");
    (void)db_->exec("RELEASE csv_load");
  }
  void release() {
    execSql(*db_, "RELEASE csv_load");
    db_ = nullptr;
  }

 private:
  platform::Connection* db_;
};

}  // namespace

int64_t loadCsvIntoTable(platform::Connection& db, std::string_view tableName, const std::string& file,
                         const std::set<std::string>& skipped) {
  std::string known;
  const std::string table = schemaTableName(db, tableName, known);
  if (table.empty()) throw Refused(texts::importNoTable(tableName, known));
  const std::vector<Column> columns = schemaColumns(db, table);

  std::ifstream in = openTextFile(file);
  std::error_code ec;
  const bool big = fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kBigFile && !ec;
  CsvReader reader(in, file);
  CsvRecord header;
  if (!reader.next(header)) throw Refused(texts::importEmptyFile(file));

  // The header: each name once, each a column of the table (or skipped).
  std::vector<int> target(header.fields.size(), -1);  // index into columns, -1 = skipped
  std::set<std::string> seen;
  std::string list;
  for (const Column& c : columns) list += (list.empty() ? "" : ", ") + c.name;
  for (size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name(host::ltrim(host::rtrim(header.fields[f])));
    if (name.empty()) throw Refused(texts::importHeaderUnnamed(file, header.line, f + 1));
    if (!seen.insert(lower(name)).second) throw Refused(texts::importNamedTwice(file, header.line, name));
    if (skipped.count(lower(name)) != 0) continue;
    for (size_t c = 0; c < columns.size(); ++c)
      if (host::equalsNoCase(columns[c].name, name)) target[f] = static_cast<int>(c);
    if (target[f] < 0) throw Refused(texts::importNoColumn(file, header.line, table, name, list));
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
  if (bound == 0) throw Refused(texts::importNoColumnNamed(file, table));
  sql += ") VALUES (" + values + ")";

  Savepoint savepoint(db);
  // A big file into an empty indexed table (the first load of the history):
  // rows in any order would be sorted into the index one by one; building
  // the indexes once after the load is cheaper. Not into a table that holds
  // rows already, whose index would be rebuilt whole for a few rows. Inside
  // the savepoint, so a refused file leaves the indexes as they were.
  const bool rebuildIndexes = big && hasIndexes(db, table) && isEmpty(db, table);
  if (rebuildIndexes) platform::dropIndexes(db);
  platform::Statement insert;
  if (const host::Status prepared = insert.prepare(db, sql); !prepared.ok())
    throw Refused(texts::importDatabaseError(prepared.text));
  int64_t rows = 0;
  CsvRecord rec;
  while (reader.next(rec)) {
    if (rec.fields.size() != header.fields.size())
      throw Refused(texts::importFieldCount(file, rec.line, rec.fields.size(), header.fields.size()));
    insert.reset();
    int param = 0;
    for (size_t f = 0; f < rec.fields.size(); ++f) {
      if (target[f] < 0) continue;
      ++param;
      const Column& column = columns[static_cast<size_t>(target[f])];
      const std::string& cell = rec.fields[f];
      const std::string trimmed(host::ltrim(host::rtrim(cell)));
      auto refuse = [&](texts::CellKind expected) {
        throw Refused(texts::importNotA(file, rec.line, column.name, cell, expected));
      };
      if (column.kind == Kind::Text) {
        insert.bind(param, cell);
        continue;
      }
      if (trimmed.empty()) {
        insert.bindNull(param);
        continue;
      }
      switch (column.kind) {
        case Kind::Real: {
          errno = 0;
          char* end = nullptr;
          const double v = std::strtod(trimmed.c_str(), &end);
          if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(v) ||
              trimmed.find_first_of("xXpP") != std::string::npos)
            refuse(texts::CellKind::Number);
          insert.bind(param, v);
          break;
        }
        case Kind::Integer: {
          errno = 0;
          char* end = nullptr;
          const long long v = std::strtoll(trimmed.c_str(), &end, 10);
          if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE) refuse(texts::CellKind::WholeNumber);
          insert.bind(param, static_cast<int64_t>(v));
          break;
        }
        case Kind::Date: {
          const auto day = host::parseIsoDate(trimmed);
          if (!day) refuse(texts::CellKind::Date);
          const std::string iso = host::isoDate(*day);
          insert.bind(param, iso);
          break;
        }
        case Kind::Text:
          break;
      }
    }
    if (const host::Status inserted = insert.run(); !inserted.ok())
      throw Refused(texts::importRowRefused(file, rec.line, table, inserted.text));
    ++rows;
  }
  if (rebuildIndexes) platform::createIndexes(db);
  savepoint.release();
  return rows;
}

}  // namespace app
