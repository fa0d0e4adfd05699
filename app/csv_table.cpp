#include "app/csv_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/cli.h"
#include "app/csv.h"
#include "app/database.h"
#include "app/text_decoder.h"
#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/import_dialects.h"

namespace app {

namespace {

namespace fs = std::filesystem;

enum class Kind { Text, Real, Integer, Date };

struct Column {
  std::string name;  // as the schema spells it
  Kind kind = Kind::Text;
  bool key = false;  // part of the primary key
};

// The tables whose first row is the whole of what the run reads: the policy
// record and the system values.
bool singleRow(const std::string& table) { return table == "PRF" || table == "VSY"; }

Kind kindOf(const std::string& declaredType) {
  const std::string t = host::upper(declaredType);
  if (t.find("DATE") != std::string::npos) return Kind::Date;
  if (t.find("INT") != std::string::npos) return Kind::Integer;
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos || t.empty())
    return Kind::Text;
  return Kind::Real;
}

// The layout's kind of a scratch column that holds keys of `kind`.
platform::ColumnKind layoutKind(Kind kind) {
  switch (kind) {
    case Kind::Text:
      return platform::ColumnKind::Text;
    case Kind::Real:
      return platform::ColumnKind::Real;
    case Kind::Integer:
      return platform::ColumnKind::Integer;
    case Kind::Date:
      return platform::ColumnKind::Date;
  }
  return platform::ColumnKind::Text;
}

// What a read of the database's schema or of its rows gives; a failure
// refuses the file.
template <typename Read>
auto schemaRead(Read read) {
  try {
    return read();
  } catch (const platform::Error& e) {
    throw Refused(texts::importDatabaseError(e.what()));
  }
}

// The table's name as the schema spells it; empty when there is none.
std::string schemaTableName(platform::SqlSession& db, std::string_view table, std::string& known) {
  std::string found;
  for (const std::string& name : schemaRead([&] { return db.tableNames(); })) {
    known += (known.empty() ? "" : ", ") + name;
    if (host::equalsNoCase(name, table) && host::rtrim(table).size() == table.size()) found = name;
  }
  return found;
}

std::vector<Column> schemaColumns(platform::SqlSession& db, const std::string& table) {
  std::vector<Column> columns;
  for (const platform::CatalogColumn& c : schemaRead([&] { return db.columns(table); }))
    columns.push_back({c.name, kindOf(c.type), c.key});
  return columns;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int64_t rowCount(platform::SqlSession& db, const std::string& table) {
  const platform::Rows rows =
      schemaRead([&] { return db.query("SELECT count(*) FROM " + db.dialect().identifier(table)); });
  return rows.empty() ? 0 : std::stoll(rows[0][0]);
}

// Files above this size into an empty table count as a bulk load.
constexpr size_t kBigFile = 1u << 20;

// The savepoint of one file: undone unless released.
class Savepoint {
 public:
  explicit Savepoint(platform::SqlSession& db) : db_(&db) { execSql(db, "SAVEPOINT csv_load"); }
  ~Savepoint() {
    if (db_ == nullptr) return;
    try {
      db_->exec("ROLLBACK TO csv_load");
      db_->exec("RELEASE csv_load");
    } catch (const platform::Error&) {
      // The transaction around it is rolled back as well.
    }
  }
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void release() {
    execSql(*db_, "RELEASE csv_load");
    db_ = nullptr;
  }

 private:
  platform::SqlSession* db_;
};

// The file as UTF-8 text: read as it is, or converted from its encoding.
class TextSource {
 public:
  TextSource(const std::string& file, const std::string& encoding) : raw_(openTextFile(file)) {
    if (encoding.empty()) return;
    decoder_ = std::make_unique<DecodingBuffer>(raw_, encoding, file);
    decoded_ = std::make_unique<std::istream>(decoder_.get());
    decoded_->exceptions(std::ios::badbit);  // the decoder's refusals come through
  }
  std::istream& stream() { return decoded_ ? *decoded_ : raw_; }

 private:
  std::ifstream raw_;
  std::unique_ptr<DecodingBuffer> decoder_;
  std::unique_ptr<std::istream> decoded_;
};

// A cell converted for its column. A text is a view of the record's field,
// or of the column's scratch text where the cell is rewritten (a date, a
// policy figure), which lives until the next record.
using Cell = std::variant<std::nullptr_t, std::string_view, double, int64_t>;

void bindCell(platform::SqlQuery& s, int index, const Cell& cell) {
  if (const auto* t = std::get_if<std::string_view>(&cell))
    s.bind(index, *t);
  else if (const auto* d = std::get_if<double>(&cell))
    s.bind(index, *d);
  else if (const auto* i = std::get_if<int64_t>(&cell))
    s.bind(index, *i);
  else
    s.bindNull(index);
}

bool digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// D/M/YYYY or DD/MM/YYYY as an ISO text (not yet checked as a date).
std::optional<std::string> dayMonthYear(std::string_view t) {
  const size_t a = t.find('/'), b = a == std::string_view::npos ? a : t.find('/', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view d = t.substr(0, a), m = t.substr(a + 1, b - a - 1), y = t.substr(b + 1);
  if (!digits(d) || !digits(m) || !digits(y) || d.size() > 2 || m.size() > 2 || y.size() != 4) return std::nullopt;
  auto two = [](std::string_view v) { return v.size() == 1 ? "0" + std::string(v) : std::string(v); };
  return std::string(y) + "-" + two(m) + "-" + two(d);
}

std::string dateFormsText(DateForms forms) {
  switch (forms) {
    case DateForms::Iso:
      return "AAAA-MM-DD (como pide --formato-fecha)";
    case DateForms::DayMonthYear:
      return "DD/MM/AAAA (como pide --formato-fecha)";
    case DateForms::Any:
      break;
  }
  return "AAAA-MM-DD o DD/MM/AAAA";
}

// A number written with a decimal comma, as PARAMETROS.VALOR holds the
// policy's figures in a spreadsheet of a comma country: "13,83".
bool commaNumber(std::string_view t) {
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const size_t comma = t.find(',');
  return comma != std::string_view::npos && digits(t.substr(0, comma)) && digits(t.substr(comma + 1));
}

struct Reading {
  const std::string& file;
  const std::string& table;
  char decimal;
  DateForms dates;
};

Cell convert(const Reading& r, const Column& column, const std::string& cell, int64_t line, std::string& scratch) {
  const std::string_view trimmed = host::ltrim(host::rtrim(cell));
  if (column.kind == Kind::Text) {
    // The run reads the policy's figures as texts with a decimal point.
    if (r.decimal == ',' && r.table == "PARAMETROS" && column.name == "VALOR" && commaNumber(trimmed)) {
      scratch.assign(trimmed);
      scratch[scratch.find(',')] = '.';
      return std::string_view(scratch);
    }
    return std::string_view(cell);
  }
  if (trimmed.empty()) return nullptr;
  scratch.assign(trimmed);  // NUL-terminated, for the conversions
  switch (column.kind) {
    case Kind::Real: {
      const char other = r.decimal == ',' ? '.' : ',';
      const size_t mark = scratch.find(r.decimal);
      const bool plain = scratch.find(other) == std::string::npos &&
                         (mark == std::string::npos || scratch.find(r.decimal, mark + 1) == std::string::npos);
      if (plain && mark != std::string::npos) scratch[mark] = '.';
      errno = 0;
      char* end = nullptr;
      const double v = std::strtod(scratch.c_str(), &end);
      if (!plain || end != scratch.c_str() + scratch.size() || errno == ERANGE || !std::isfinite(v) ||
          scratch.find_first_of("xXpP") != std::string::npos)
        throw Refused(texts::importNotANumber(r.file, line, column.name, cell, r.decimal));
      return v;
    }
    case Kind::Integer: {
      errno = 0;
      char* end = nullptr;
      const long long v = std::strtoll(scratch.c_str(), &end, 10);
      if (end != scratch.c_str() + scratch.size() || errno == ERANGE)
        throw Refused(texts::importNotAWholeNumber(r.file, line, column.name, cell));
      return static_cast<int64_t>(v);
    }
    case Kind::Date: {
      std::optional<int32_t> day;
      if (r.dates != DateForms::DayMonthYear) day = host::parseIsoDate(scratch);
      if (!day && r.dates != DateForms::Iso)
        if (const auto iso = dayMonthYear(scratch)) day = host::parseIsoDate(*iso);
      if (!day) throw Refused(texts::importNotADate(r.file, line, column.name, cell, dateFormsText(r.dates)));
      scratch = host::isoDate(*day);
      return std::string_view(scratch);
    }
    case Kind::Text:
      break;
  }
  return std::string_view(cell);
}

// The keys of the file's rows, in a table of the connection's own (TEMP):
// a key met twice is named with both lines, and --actualizar cannot update
// one row twice from one file.
class SeenKeys {
 public:
  SeenKeys(platform::SqlSession& db, const std::vector<const Column*>& keys)
      : db_(db), table_(std::string(db.dialect().temporarySchema()) + ".import_keys") {
    std::string columns, where, values;
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::string name = "k" + std::to_string(k + 1);
      columns += ", " + name + db.dialect().scratchType(layoutKind(keys[k]->kind));
      where += std::string(k > 0 ? " AND " : "") + name + " = ?" + std::to_string(k + 1);
      values += ", ?" + std::to_string(k + 2);
    }
    std::string list;
    for (size_t k = 0; k < keys.size(); ++k) list += (k > 0 ? ", k" : "k") + std::to_string(k + 1);
    execSql(db, "DROP TABLE IF EXISTS " + table_);
    execSql(db, "CREATE TEMP TABLE import_keys (line " + db.dialect().columnType(platform::ColumnKind::Integer) +
                    columns + ", PRIMARY KEY (" + list + "))");
    // A key met before is no failure (which would end a server's
    // transaction): it is not inserted, and then looked up.
    insert_ =
        prepare("INSERT INTO " + table_ + " (line, " + list + ") VALUES (?1" + values + ") ON CONFLICT DO NOTHING");
    find_ = prepare("SELECT line FROM " + table_ + " WHERE " + where);
  }
  ~SeenKeys() {
    try {
      db_.exec("DROP TABLE IF EXISTS " + table_);
    } catch (const platform::Error&) {
      // A failed transaction: the table goes with it (or with the session).
    }
  }
  SeenKeys(const SeenKeys&) = delete;
  SeenKeys& operator=(const SeenKeys&) = delete;

  // Whether the table held this key before the file (the first time the
  // file gives it: the key's own rows of the file are not yet in).
  bool inTable(const std::string& table, const std::vector<const Column*>& keys, const std::vector<Cell>& key) {
    std::string where;
    for (size_t k = 0; k < keys.size(); ++k)
      where +=
          std::string(k > 0 ? " AND " : "") + db_.dialect().identifier(keys[k]->name) + " = ?" + std::to_string(k + 1);
    const std::unique_ptr<platform::SqlQuery> s =
        prepare("SELECT 1 FROM " + db_.dialect().identifier(table) + " WHERE " + where);
    s->reset();
    for (size_t k = 0; k < key.size(); ++k) bindCell(*s, static_cast<int>(k) + 1, key[k]);
    return schemaRead([&] { return s->next(); });
  }

  // The line that gave this key before, or 0 when it is new (and now kept).
  int64_t earlier(int64_t line, const std::vector<Cell>& key) {
    insert_->reset();
    insert_->bind(1, line);
    for (size_t k = 0; k < key.size(); ++k) bindCell(*insert_, static_cast<int>(k) + 2, key[k]);
    if (schemaRead([&] { return insert_->run(); }) == 1) return 0;
    find_->reset();
    for (size_t k = 0; k < key.size(); ++k) bindCell(*find_, static_cast<int>(k) + 1, key[k]);
    return schemaRead([&] { return find_->next(); }) ? find_->integer(0) : -1;
  }

 private:
  std::unique_ptr<platform::SqlQuery> prepare(const std::string& sql) {
    return schemaRead([&] { return db_.prepare(sql); });
  }
  platform::SqlSession& db_;
  std::string table_;
  std::unique_ptr<platform::SqlQuery> insert_, find_;
};

std::string keyText(const std::vector<const Column*>& keys, const std::vector<std::string>& cells) {
  std::string out;
  for (size_t k = 0; k < keys.size(); ++k)
    out += (k > 0 ? ", " : "") + keys[k]->name + " '" + std::string(host::rtrim(cells[k])) + "'";
  return out;
}

}  // namespace

ImportResult importCsv(platform::SqlSession& db, std::string_view tableName, const std::string& file,
                       const ImportOptions& options) {
  ImportResult result;
  std::string known;
  const std::string table = schemaTableName(db, tableName, known);
  if (table.empty()) throw Refused(texts::importNoTable(tableName, known));
  result.table = table;
  const std::vector<Column> columns = schemaColumns(db, table);
  std::vector<const Column*> keys;
  for (const Column& c : columns)
    if (c.key) keys.push_back(&c);
  if (options.mode == ImportMode::Update && (keys.empty() || singleRow(table)))
    throw Refused(texts::importUpdateWithoutKey(table));

  TextSource source(file, options.encoding);
  std::error_code ec;
  const bool big = fs::is_regular_file(file, ec) && fs::file_size(file, ec) > kBigFile && !ec;
  CsvReader reader(source.stream(), file, options.separator);
  CsvRecord header;
  if (!reader.next(header)) throw Refused(texts::csvEmpty(file));
  result.separator = reader.separator();
  result.decimal = options.decimal != 0 ? options.decimal : result.separator == ',' ? '.' : ',';

  // The header: each name once, each a column of the table (or skipped).
  std::vector<int> target(header.fields.size(), -1);  // index into columns, -1 = skipped
  std::set<std::string> seen;
  std::string list;
  for (const Column& c : columns) list += (list.empty() ? "" : ", ") + c.name;
  for (size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name(host::ltrim(host::rtrim(header.fields[f])));
    if (name.empty()) throw Refused(texts::importHeaderColumnWithoutName(file, header.line, f + 1));
    if (!seen.insert(lower(name)).second) throw Refused(texts::importHeaderColumnTwice(file, header.line, name));
    if (options.skipped.count(lower(name)) != 0) continue;
    for (size_t c = 0; c < columns.size(); ++c)
      if (host::equalsNoCase(columns[c].name, name)) target[f] = static_cast<int>(c);
    if (target[f] < 0) throw Refused(texts::importNoSuchColumn(file, header.line, table, name, list));
  }
  // Where each key column is in the record; all of them, for an update.
  std::vector<size_t> keyField;
  for (const Column* k : keys)
    for (size_t f = 0; f < target.size(); ++f)
      if (target[f] >= 0 && &columns[static_cast<size_t>(target[f])] == k) keyField.push_back(f);
  const bool keyed = !keys.empty() && keyField.size() == keys.size();
  if (options.mode == ImportMode::Update && !keyed) {
    std::string names;
    for (const Column* k : keys) names += (names.empty() ? "" : ", ") + k->name;
    throw Refused(texts::importUpdateNeedsKeyColumns(table, names));
  }

  const platform::Dialect& dialect = db.dialect();
  std::string sql = "INSERT INTO " + dialect.identifier(table) + " (";
  std::string values, updates;
  int bound = 0;
  for (int t : target) {
    if (t < 0) continue;
    const Column& c = columns[static_cast<size_t>(t)];
    sql += (bound > 0 ? ", " : "") + dialect.identifier(c.name);
    values += bound > 0 ? ", ?" : "?";
    if (!c.key)
      updates +=
          (updates.empty() ? "" : ", ") + dialect.identifier(c.name) + " = excluded." + dialect.identifier(c.name);
    ++bound;
  }
  if (bound == 0) throw Refused(texts::importNoColumnOfTable(file, table));
  sql += ") VALUES (" + values + ")";
  if (options.mode == ImportMode::Update) {
    std::string conflict;
    for (const Column* k : keys) conflict += (conflict.empty() ? "" : ", ") + dialect.identifier(k->name);
    sql += " ON CONFLICT (" + conflict + ") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
  } else if (keyed) {
    // A key the table holds already is not inserted and then named, rather
    // than failing the statement (which would end a server's transaction).
    sql += " ON CONFLICT DO NOTHING";
  }

  Savepoint savepoint(db);
  if (options.mode == ImportMode::Replace) {
    result.removed = rowCount(db, table);
    execSql(db, "DELETE FROM " + dialect.identifier(table));
  }
  const int64_t before = rowCount(db, table);
  // A big file into an empty indexed table (the first load of the history):
  // rows in any order would be sorted into the index one by one; building
  // the indexes once after the load is cheaper. Not into a table that holds
  // rows already, whose index would be rebuilt whole for a few rows. Inside
  // the savepoint, so a refused file leaves the indexes as they were.
  const bool rebuildIndexes = big && before == 0 && schemaRead([&] { return db.hasIndexes(table); });
  if (rebuildIndexes) schemaRead([&] { platform::dropLayoutIndexes(db); });
  const std::unique_ptr<platform::SqlQuery> insert = schemaRead([&] { return db.prepare(sql); });
  std::optional<SeenKeys> seenKeys;
  if (keyed) seenKeys.emplace(db, keys);

  const Reading reading{file, table, result.decimal, options.dates};
  CsvRecord rec;
  std::vector<Cell> key(keys.size());
  std::vector<std::string> keyCells(keys.size());
  std::vector<std::string> scratch(header.fields.size());
  while (reader.next(rec)) {
    if (rec.fields.size() != header.fields.size())
      throw Refused(texts::importFieldCount(file, rec.line, rec.fields.size(), header.fields.size()));
    if (singleRow(table) && before + result.rows > 0)
      throw Refused(texts::importSingleRowTable(file, rec.line, table, before > 0));
    insert->reset();
    int param = 0;
    for (size_t f = 0; f < rec.fields.size(); ++f) {
      if (target[f] < 0) continue;
      const Column& column = columns[static_cast<size_t>(target[f])];
      const Cell cell = convert(reading, column, rec.fields[f], rec.line, scratch[f]);
      bindCell(*insert, ++param, cell);
      for (size_t k = 0; k < keyField.size(); ++k) {
        if (keyField[k] != f) continue;
        key[k] = cell;
        keyCells[k] = rec.fields[f];
      }
    }
    if (seenKeys)
      if (const int64_t earlier = seenKeys->earlier(rec.line, key); earlier != 0)
        throw Refused(texts::importDuplicateKey(file, rec.line, table, keyText(keys, keyCells), earlier));
    int64_t inserted = 0;
    try {
      inserted = insert->run();
    } catch (const platform::Error& e) {
      throw Refused(texts::importRowRefused(file, rec.line, table, e.what()));
    }
    if (inserted == 0 && options.mode != ImportMode::Update && seenKeys && seenKeys->inTable(table, keys, key))
      throw Refused(texts::importDuplicateKey(file, rec.line, table, keyText(keys, keyCells), 0));
    ++result.rows;
  }
  seenKeys.reset();
  if (rebuildIndexes) schemaRead([&] { platform::createLayoutIndexes(db); });
  result.added = rowCount(db, table) - before;
  savepoint.release();
  return result;
}

ImportResult importCsv(platform::Connection& db, std::string_view table, const std::string& file,
                       const ImportOptions& options) {
  platform::SqliteSession session(db);
  return importCsv(session, table, file, options);
}

int64_t loadCsvIntoTable(platform::Connection& db, std::string_view table, const std::string& file,
                         const std::set<std::string>& skipped) {
  platform::SqliteSession session(db);
  return loadCsvIntoTable(session, table, file, skipped);
}

int64_t loadCsvIntoTable(platform::SqlSession& db, std::string_view table, const std::string& file,
                         const std::set<std::string>& skipped) {
  ImportOptions options;
  options.separator = ',';
  options.decimal = '.';
  options.dates = DateForms::Iso;
  options.skipped = skipped;
  return importCsv(db, table, file, options).rows;
}

}  // namespace app
