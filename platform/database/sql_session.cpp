/*
 * Holds the part of the session toolkit that is the same on every backend, built on the virtual
 * calls that each one supplies. query() runs through prepare, bind and next, and the index
 * functions through exec and the dialect. layoutSpelling needs no database, only the fixed layout.
 */
#include "platform/database/sql_session.h"

#include <variant>

#include "host/fixed_text.h"

namespace platform {

SqlQuery& SqlQuery::bindTrimmed(int index, std::string_view text) { return bind(index, host::rtrim(text)); }

SqlQuery& SqlQuery::bind(int index, const Value& value) {
  if (const auto* t = std::get_if<std::string_view>(&value)) return bind(index, *t);
  if (const auto* d = std::get_if<double>(&value)) return bind(index, *d);
  if (const auto* i = std::get_if<int64_t>(&value)) return bind(index, *i);
  // The one alternative left in Value is nullptr_t, which stands for NULL.
  return bindNull(index);
}

Rows SqlSession::query(std::string_view sql, const std::vector<Value>& params, std::string_view null) {
  const std::unique_ptr<SqlQuery> q = prepare(sql);
  q->reset();
  for (size_t i = 0; i < params.size(); ++i) q->bind(static_cast<int>(i + 1), params[i]);
  Rows rows;
  while (q->next()) {
    std::vector<std::string>& row = rows.emplace_back();
    // NULL is tested first because text() returns an empty text for it, which would hide the
    // caller's null marker.
    for (int c = 0; c < q->columnCount(); ++c) row.emplace_back(q->isNull(c) ? null : q->text(c));
  }
  return rows;
}

// An empty column asks for the table's own spelling. Names that the layout does not know come back
// as they were given.
std::string layoutSpelling(std::string_view table, std::string_view column) {
  const LayoutTable* t = layoutTable(table);
  if (column.empty()) return t ? std::string(t->name) : std::string(table);
  if (t)
    for (const LayoutColumn& c : t->columns)
      if (host::equalsNoCase(c.name, column) && std::string_view(c.name).size() == column.size()) return c.name;
  return std::string(column);
}

void dropLayoutIndexes(SqlSession& db) {
  for (const LayoutIndex& i : layoutIndexes()) db.exec(std::string("DROP INDEX IF EXISTS ") + i.name);
}

void createLayoutIndexes(SqlSession& db) {
  for (const LayoutIndex& i : layoutIndexes()) db.exec(db.dialect().createIndex(i));
}

}  // namespace platform
