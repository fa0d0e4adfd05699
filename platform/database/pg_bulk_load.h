// Rows loaded into a table of a PostgreSQL server by COPY ... FROM STDIN in
// the text format, inside the caller's transaction: one stream for any
// number of rows, the fastest way in (a bulk load of millions of rows pays
// for statements and their parameters more than for the rows). Values are
// escaped as the format asks (backslash, tab, newline, carriage return), so
// no value can end a row or a field early.
//
// While a load is open the connection runs nothing else; finish() ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/database/pg_connection.h"

namespace platform {

class PgBulkLoad {
 public:
  // Starts COPY `table` (`columns`) FROM STDIN. Throws ServerError.
  PgBulkLoad(PgConnection& db, std::string_view table, std::string_view columns);
  // A load not finished is ended as failed: the server keeps none of it.
  ~PgBulkLoad();
  PgBulkLoad(const PgBulkLoad&) = delete;
  PgBulkLoad& operator=(const PgBulkLoad&) = delete;

  PgBulkLoad& text(std::string_view v);
  PgBulkLoad& null();
  PgBulkLoad& real(double v);  // exactly: 17 significant digits
  PgBulkLoad& whole(int64_t v);
  void endRow();
  // Sends what is left and ends the load; throws ServerError with the
  // server's reason when it refused a row.
  void finish();

 private:
  void field();
  void send();

  PgConnection& db_;
  std::string buffer_;
  bool firstField_ = true, open_ = true;
};

}  // namespace platform
