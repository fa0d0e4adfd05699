/*
 * Wraps a libpq connection and its results in owning objects and turns libpq failures into
 * ServerError. Both exec() forms, prepare() and run() pass what libpq returns to checked(), which
 * takes ownership and either hands the result on or throws. The connection, its name and its
 * collected notices share one heap State; when there is none (default construction, a move or
 * close()), those calls throw and the accessors give empty answers.
 */
#include "platform/database/pg_connection.h"

#include <libpq-fe.h>

#include "platform/database/database_uri.h"
#include "platform/texts/servidor.h"

namespace platform {

// ---- PgResult.

void PgResult::Clear::operator()(pg_result* r) const { PQclear(r); }

PgResult::PgResult(pg_result* r) : result_(r) {}

int PgResult::rows() const { return result_ ? PQntuples(result_.get()) : 0; }
int PgResult::columns() const { return result_ ? PQnfields(result_.get()) : 0; }
bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

// NULL and an empty text both come back as an empty view; a caller that must tell them apart asks
// isNull().
std::string_view PgResult::value(int row, int column) const {
  if (isNull(row, column)) return {};
  return {PQgetvalue(result_.get(), row, column), static_cast<size_t>(PQgetlength(result_.get(), row, column))};
}

int PgResult::column(std::string_view name) const {
  for (int c = 0; c < columns(); ++c)
    if (name == PQfname(result_.get(), c)) return c;
  return -1;
}

int64_t PgResult::affected() const {
  // PQcmdTuples gives the count as digits, "5" for INSERT 0 5, and an empty string for commands
  // that count nothing, such as CREATE TABLE. That case becomes 0 here, since stoll would throw on
  // it.
  const char* n = result_ ? PQcmdTuples(result_.get()) : "";
  return *n ? std::stoll(n) : 0;
}

// ---- PgConnection.

struct PgConnection::State {
  PGconn* conn = nullptr;
  std::string name;
  std::vector<std::string> notices;
  // Runs before the members are destroyed, so the notices still exist while libpq closes.
  ~State() { PQfinish(conn); }
};

namespace {

void keepNotice(void* arg, const PGresult* r) {
  auto* notices = static_cast<std::vector<std::string>*>(arg);
  const char* text = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
  notices->emplace_back(text ? text : "");
}

// libpq's message without its trailing line break.
std::string trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

PgConnection::PgConnection(const std::string& uri, const std::string& applicationName)
    : state_(std::make_unique<State>()) {
  state_->name = serverDisplayName(uri);
  // Two parallel arrays ended by a null key. Since later keys win, an options value in the URI is
  // replaced whole, not merged.
  const char* keys[] = {"dbname", "options", "client_encoding", "application_name", nullptr};
  const char* values[] = {uri.c_str(), "-c DateStyle=ISO -c extra_float_digits=3", "UTF8", applicationName.c_str(),
                          nullptr};
  state_->conn = PQconnectdbParams(keys, values, 1);
  if (state_->conn == nullptr) throw ServerError(texts::serverCannotConnect(state_->name, "sin memoria"), "");
  if (PQstatus(state_->conn) != CONNECTION_OK) {
    const std::string why = trimmed(PQerrorMessage(state_->conn));
    throw ServerError(texts::serverCannotConnect(state_->name, why), "");
  }
  // libpq keeps this pointer for the connection's life. It stays good when the PgConnection is
  // moved, because only the unique_ptr moves and the State keeps its address.
  PQsetNoticeReceiver(state_->conn, keepNotice, &state_->notices);
}

PgConnection::~PgConnection() = default;
PgConnection::PgConnection(PgConnection&&) noexcept = default;
PgConnection& PgConnection::operator=(PgConnection&&) noexcept = default;

const std::string& PgConnection::displayName() const {
  static const std::string none;
  return state_ ? state_->name : none;
}

pg_conn* PgConnection::raw() const { return state_ ? state_->conn : nullptr; }

void PgConnection::close() { state_.reset(); }

PgResult PgConnection::checked(pg_result* r) {
  // Owned before the checks, so each throw below frees the result. A COPY start reports
  // PGRES_COPY_IN, which is not accepted here and would be thrown as refused.
  PgResult result(r);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return result;
  std::string state, why;
  if (r) {
    const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    state = code ? code : "";
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
    why = primary ? primary : trimmed(PQresultErrorMessage(r));
    if (detail) why += std::string(" (") + detail + ")";
  }
  if (why.empty()) why = trimmed(PQerrorMessage(state_->conn));
  if (PQstatus(state_->conn) != CONNECTION_OK) throw ServerError(texts::serverConnectionLost(state_->name, why), state);
  throw ServerError(texts::serverRefused(state_->name, why), state);
}

PgResult PgConnection::exec(const std::string& sql) {
  if (!state_) throw ServerError(texts::serverNotConnected(), "");
  // PQexec runs several statements as one transaction unless sql itself controls transactions, and
  // returns the last result only.
  return checked(PQexec(state_->conn, sql.c_str()));
}

namespace {

// Holds pointers into the caller's params, not copies, so params must outlive the libpq call.
// nullopt becomes a null pointer, which libpq sends as NULL; an empty string stays an empty text.
struct Bound {
  std::vector<const char*> values;
  explicit Bound(const PgParams& params) {
    values.reserve(params.size());
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  }
};

}  // namespace

PgResult PgConnection::exec(const std::string& sql, const PgParams& params, PgFormat format) {
  if (!state_) throw ServerError(texts::serverNotConnected(), "");
  const Bound bound(params);
  // No types, no lengths, no formats: every parameter is text of a type the
  // server infers.
  return checked(PQexecParams(state_->conn, sql.c_str(), static_cast<int>(params.size()), nullptr, bound.values.data(),
                              nullptr, nullptr, static_cast<int>(format)));
}

void PgConnection::prepare(const std::string& name, const std::string& sql) {
  if (!state_) throw ServerError(texts::serverNotConnected(), "");
  checked(PQprepare(state_->conn, name.c_str(), sql.c_str(), 0, nullptr));
}

PgResult PgConnection::run(const std::string& name, const PgParams& params, PgFormat format) {
  if (!state_) throw ServerError(texts::serverNotConnected(), "");
  const Bound bound(params);
  return checked(PQexecPrepared(state_->conn, name.c_str(), static_cast<int>(params.size()), bound.values.data(),
                                nullptr, nullptr, static_cast<int>(format)));
}

const std::vector<std::string>& PgConnection::notices() const {
  static const std::vector<std::string> none;
  return state_ ? state_->notices : none;
}

void PgConnection::clearNotices() {
  if (state_) state_->notices.clear();
}

}  // namespace platform
