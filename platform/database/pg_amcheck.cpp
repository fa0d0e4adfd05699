/*
 * Runs amcheck over the current schema and gathers its findings as text lines. Indexes come first,
 * since relkind 'i' sorts before 'r', then the tables when the check is complete. The result has
 * either ran set, with any damages, or a reason in notRun; errors that are neither a refused
 * privilege nor damage reach the caller as exceptions.
 */
#include "platform/database/pg_amcheck.h"

#include "platform/texts/servidor_ordenes.h"

namespace platform {

namespace {

// SQLSTATE of a refused privilege, and the class of the server's own
// findings of damaged data (XX001) or a damaged index (XX002).
constexpr const char* kNotAllowed = "42501";
// Tests the prefix only: XX002 matches, 42501 does not.
bool isDamage(const ServerError& e) { return e.sqlState.rfind("XX", 0) == 0; }

}  // namespace

ServerFileCheck checkServerFiles(PgSession& session, bool complete) {
  PgConnection& db = session.connection();
  ServerFileCheck out;
  // The extension's schema may be outside the search path, so its functions are called by
  // qualified name, quoted because it becomes statement text.
  const PgResult ext = db.exec(
      "SELECT quote_ident(n.nspname) FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
      "WHERE e.extname = 'amcheck'");
  if (ext.rows() == 0) {
    out.notRun = texts::amcheckNotInstalled();
    return out;
  }
  const std::string schema(ext.value(0, 0));
  // The schema's tables and their B-tree indexes, by name.
  const PgResult relations = db.exec(
      "SELECT c.oid::text, c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "LEFT JOIN pg_am a ON a.oid = c.relam WHERE n.nspname = current_schema() "
      "AND (c.relkind = 'r' OR (c.relkind = 'i' AND a.amname = 'btree')) ORDER BY c.relkind, c.relname COLLATE \"C\"");
  for (int i = 0; i < relations.rows(); ++i) {
    const std::string oid(relations.value(i, 0)), name(relations.value(i, 1));
    const bool index = relations.value(i, 2) == "i";
    if (!index && !complete) continue;
    try {
      if (index) {
        // bt_index_check reports damage by raising an error, so a damaged index is recorded in the
        // catch below and the loop goes on.
        db.exec("SELECT " + schema + ".bt_index_check($1::oid::regclass, $2::boolean)",
                {oid, std::string(complete ? "true" : "false")});
        continue;
      }
      const PgResult found = db.exec("SELECT blkno::text, coalesce(offnum::text, ''), msg FROM " + schema +
                                         ".verify_heapam($1::oid::regclass) ORDER BY blkno, offnum",
                                     {oid});
      for (int r = 0; r < found.rows(); ++r)
        out.damages.push_back(texts::amcheckPageDamage(name, found.value(r, 2), found.value(r, 0), found.value(r, 1)));
    } catch (const ServerError& e) {
      if (e.sqlState == kNotAllowed) {
        // Findings so far are dropped, so that a partial check is not taken for a whole one.
        out.damages.clear();
        out.notRun = texts::amcheckNotAllowed();
        return out;
      }
      if (!isDamage(e)) throw;
      out.damages.push_back(texts::amcheckDamage(name, e.what()));
    }
  }
  out.ran = true;
  return out;
}

}  // namespace platform
