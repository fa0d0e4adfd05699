/*
 * Builds COPY text rows in one memory buffer and streams them to the server in pieces of about 64
 * KB. The constructor puts the connection in copy mode, the value methods append fields to the
 * current row, endRow() closes it, and finish() reads the server's verdict. Values land in the
 * columns by order of call, so a row needs one value per listed column before endRow().
 */
#include "platform/database/pg_bulk_load.h"

#include <libpq-fe.h>

#include <cstdio>
#include <string>

#include "platform/texts/servidor.h"

namespace platform {

namespace {

// What is sent to the server at a time.
constexpr size_t kChunk = 1 << 16;

}  // namespace

PgBulkLoad::PgBulkLoad(PgConnection& db, std::string_view table, std::string_view columns) : db_(db) {
  if (!db_.isOpen()) throw ServerError(texts::serverNotConnected(), "");
  const std::string sql = "COPY " + std::string(table) + " (" + std::string(columns) + ") FROM STDIN";
  PGresult* r = PQexec(db_.raw(), sql.c_str());
  const bool started = PQresultStatus(r) == PGRES_COPY_IN;
  if (!started) {
    const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    // Copied into strings because code and primary point into the result, which the next line
    // frees.
    const std::string state = code ? code : "", why = primary ? primary : PQerrorMessage(db_.raw());
    PQclear(r);
    throw ServerError(texts::serverRefused(db_.displayName(), why), state);
  }
  PQclear(r);
  buffer_.reserve(kChunk + 4096);
}

PgBulkLoad::~PgBulkLoad() {
  if (!open_ || !db_.isOpen()) return;
  // A non-null message makes the COPY fail on the server. The results must then be read to the end
  // before the connection takes another command.
  PQputCopyEnd(db_.raw(), "retefuente: carga interrumpida");
  while (PGresult* r = PQgetResult(db_.raw())) PQclear(r);
}

void PgBulkLoad::field() {
  if (!firstField_) buffer_ += '\t';
  firstField_ = false;
}

PgBulkLoad& PgBulkLoad::text(std::string_view v) {
  field();
  for (const char c : v) {
    switch (c) {
      // Escaping the backslash also keeps a value spelled \N from being read as NULL, since it
      // goes out as \\N.
      case '\\':
        buffer_ += "\\\\";
        break;
      case '\t':
        buffer_ += "\\t";
        break;
      case '\n':
        buffer_ += "\\n";
        break;
      case '\r':
        buffer_ += "\\r";
        break;
      default:
        buffer_ += c;
    }
  }
  return *this;
}

PgBulkLoad& PgBulkLoad::null() {
  field();
  buffer_ += "\\N";
  return *this;
}

PgBulkLoad& PgBulkLoad::real(double v) {
  field();
  // The longest %.17g text has 24 characters, as in -1.7976931348623157e+308, so it fits with its
  // NUL.
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", v);
  buffer_ += b;
  return *this;
}

PgBulkLoad& PgBulkLoad::whole(int64_t v) {
  field();
  buffer_ += std::to_string(v);
  return *this;
}

void PgBulkLoad::endRow() {
  buffer_ += '\n';
  firstField_ = true;
  if (buffer_.size() >= kChunk) send();
}

void PgBulkLoad::send() {
  if (buffer_.empty()) return;
  // A refusal of the stream shows in the result that finish() reads.
  PQputCopyData(db_.raw(), buffer_.data(), static_cast<int>(buffer_.size()));
  buffer_.clear();
}

void PgBulkLoad::finish() {
  send();
  // Cleared ahead of the throws below, so the destructor does not end the same copy a second time.
  open_ = false;
  if (PQputCopyEnd(db_.raw(), nullptr) != 1)
    throw ServerError(texts::serverConnectionLost(db_.displayName(), PQerrorMessage(db_.raw())), "");
  std::string why, state;
  while (PGresult* r = PQgetResult(db_.raw())) {
    if (PQresultStatus(r) != PGRES_COMMAND_OK && why.empty()) {
      const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      // The context names the refused line of the stream ("COPY emp, line 3").
      const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT);
      state = code ? code : "";
      why = primary ? primary : PQresultErrorMessage(r);
      if (context) why += std::string(" (") + context + ")";
    }
    PQclear(r);
  }
  if (!why.empty()) throw ServerError(texts::serverRefused(db_.displayName(), why), state);
}

}  // namespace platform
