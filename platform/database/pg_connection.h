// The database wing's one way to a PostgreSQL server: a connection that
// closes itself, exec, prepared statements, results as text or binary, and
// the server's notices kept for the caller.
//
// Every connection is opened with PQconnectdbParams (expand_dbname = 1):
// the user's URI first, then the settings every part of the program relies
// on, which win over the URI's: DateStyle ISO (dates read as YYYY-MM-DD),
// extra_float_digits 3 (a double read as text is the shortest text that
// reads back exactly), client_encoding UTF8 and the caller's
// application_name (which other sessions see in pg_stat_activity).
//
// Parameters are sent as text with no type (type 0): the server infers each
// one's type from where it stands, so that a text compared with a bpchar
// column is a bpchar and its trailing blanks do not count (a parameter typed
// text would compare as text and miss the index). Failures are thrown as
// ServerError, with a Spanish text that quotes the server's message and
// names the database by host and name only (never the URI: it may hold a
// password).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/error.h"

struct pg_conn;
struct pg_result;

namespace platform {

// A failure of the server or of the connection to it. `sqlState` is the
// server's five-character SQLSTATE ("23505" a key already there); empty
// when the connection itself failed.
class ServerError : public Error {
 public:
  ServerError(const std::string& text, std::string state) : Error(text), sqlState(std::move(state)) {}
  std::string sqlState;
};

// How a result's values come: as their text, or in the server's binary form.
enum class PgFormat { Text = 0, Binary = 1 };

// A parameter's value as text; nullopt is NULL.
using PgParams = std::vector<std::optional<std::string>>;

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(pg_result* r);
  int rows() const;
  int columns() const;
  bool isNull(int row, int column) const;
  // The value's bytes (text, or the binary form); empty for NULL. Valid
  // while the result lives.
  std::string_view value(int row, int column) const;
  // The column named `name` (as the server spells it), or -1.
  int column(std::string_view name) const;
  // Rows an INSERT, UPDATE or DELETE touched.
  int64_t affected() const;
  pg_result* raw() const { return result_.get(); }

 private:
  struct Clear {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, Clear> result_;
};

class PgConnection {
 public:
  PgConnection() = default;
  // Connects to `uri` with the settings above. Throws ServerError naming
  // the database and libpq's reason.
  PgConnection(const std::string& uri, const std::string& applicationName);
  ~PgConnection();
  PgConnection(PgConnection&&) noexcept;
  PgConnection& operator=(PgConnection&&) noexcept;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool isOpen() const { return state_ != nullptr; }
  // The database as messages name it (host, port, database).
  const std::string& displayName() const;

  // Runs `sql` (one or more statements without parameters). Throws
  // ServerError.
  PgResult exec(const std::string& sql);
  // One statement with $1, $2, ... bound to `params`.
  PgResult exec(const std::string& sql, const PgParams& params, PgFormat format = PgFormat::Text);
  // Prepares `sql` as the statement `name` (its parameters' types left to
  // the server), to be run by run().
  void prepare(const std::string& name, const std::string& sql);
  PgResult run(const std::string& name, const PgParams& params, PgFormat format = PgFormat::Text);

  // The notices and warnings the server sent since the last clearNotices(),
  // their primary texts in order.
  const std::vector<std::string>& notices() const;
  void clearNotices();

  // Closes now.
  void close();
  pg_conn* raw() const;

 private:
  struct State;
  PgResult checked(pg_result* r);
  std::unique_ptr<State> state_;
};

}  // namespace platform
