#include "platform/database/pg_selection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "host/fixed_text.h"
#include "host/sql_text.h"
#include "host/utf8_text.h"
#include "platform/database/column_values.h"
#include "platform/database/pg_selection_filter.h"
#include "platform/database/pg_selection_tree.h"
#include "platform/texts/database.h"
#include "platform/texts/pg_seleccion.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// How long past its limit the program waits for the server before it
// cancels the selection, and then for the cancel to take.
constexpr std::chrono::seconds kGrace{5};
// The width of EMP:EMPLEADO in the host's record.
constexpr size_t kEmployeeCodeWidth = decltype(host::EmpRecord::EMPLEADO)::width;
// Day numbers of the host (0001-01-01 is day 1) and of the server's binary
// dates (days from 2000-01-01).
constexpr int64_t kServerEpochDay = 730120;
constexpr int64_t kLastDay = 3652059;  // 9999-12-31

// Type OIDs of the server's catalog (pg_type), fixed for every release.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kText = 25, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042,
              kVarchar = 1043, kDate = 1082;
// The selection's prepared statement (the check's query is the unnamed one).
constexpr const char* kStatement = "seleccion";
// Error classes (SQLSTATE) of a limit reached.
constexpr const char* kCanceled = "57014";
constexpr const char* kLockNotAvailable = "55P03";
constexpr const char* kIdleTimeout = "25P03";

ServerSelection ended(ServerSelectionEnd end, std::string text, std::string driver) {
  ServerSelection out;
  out.end = end;
  out.status.code = end == ServerSelectionEnd::TimedOut ? 9 : end == ServerSelectionEnd::Refused ? 23 : 1;
  out.status.text = std::move(text);
  out.status.driverText = std::move(driver);
  out.status.file = "EMP";
  return out;
}

// The rewritten trees the server prints while the query is prepared: LOG
// notices whose detail is a list of nodes. The notice's words may be in the
// server's language; the tree never is. Other notices (a server that logs
// every statement to its clients) are not trees.
struct TreeCapture {
  bool on = false;
  std::string text;
};
void onNotice(void* arg, const PGresult* r) {
  auto* capture = static_cast<TreeCapture*>(arg);
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
  if (!capture->on || severity == nullptr || std::strcmp(severity, "LOG") != 0 || detail == nullptr) return;
  const std::string_view tree = detail;
  const size_t start = tree.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || tree[start] != '(') return;
  capture->text.append(tree).append("\n");
}

// The end of the selection by the program's own clock: when it passes, the
// statement is cancelled once and the server given kGrace more.
struct Deadline {
  Clock::time_point at;
  bool cancelled = false;
};

// Asks the server to cancel the statement running on `c`. PQcancel opens a
// connection of its own and waits for the server to close it, which a
// server or network that stopped answering never does: it runs on a thread
// of its own, left to end whenever it can, so that the deadline holds.
void cancel(PGconn* c) {
  PGcancel* k = PQgetCancel(c);
  if (k == nullptr) return;
  try {
    std::thread([k] {
      char why[256];
      (void)PQcancel(k, why, sizeof why);
      PQfreeCancel(k);
    }).detach();
  } catch (const std::system_error&) {
    PQfreeCancel(k);  // no thread: the connection is closed all the same
  }
}

// Waits until `c`'s socket is ready for `events` or the deadline passes
// (false: passed, or the socket failed).
bool waitFor(PGconn* c, short events, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{PQsocket(c), events, 0};
    const int rc = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60'000)));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Reads the results of the command sent last, handing each to `take`. False
// when the server gave no answer in time (after the cancel) or the
// connection broke without one.
bool readResults(PGconn* c, Deadline& deadline, const std::function<void(Result)>& take) {
  for (;;) {
    while (!PQisBusy(c)) {
      PGresult* r = PQgetResult(c);
      if (r == nullptr) return true;
      take(Result(r, &PQclear));
    }
    if (PQstatus(c) == CONNECTION_BAD) return false;
    if (!waitFor(c, POLLIN, deadline.at)) {
      if (Clock::now() < deadline.at || deadline.cancelled) return false;
      cancel(c);
      deadline.cancelled = true;
      deadline.at = Clock::now() + kGrace;
      continue;
    }
    if (PQconsumeInput(c) == 0 && PQisBusy(c)) return false;
  }
}

// libpq's last error on `c`, without its closing line break.
std::string lastError(const PGconn* c) {
  std::string e = c ? PQerrorMessage(c) : "";
  while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
  return e;
}

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

// One command's outcome: its first error, if any.
struct Answer {
  bool answered = false;
  Result error{nullptr, &PQclear};
  Result rows{nullptr, &PQclear};  // the last result with rows
  bool ok() const { return answered && !error; }
};
Answer collect(PGconn* c, Deadline& deadline, bool sent) {
  Answer a;
  if (!sent) return a;
  a.answered = readResults(c, deadline, [&](Result r) {
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_TUPLES_OK)
      a.rows = std::move(r);
    else if (s != PGRES_COMMAND_OK && !a.error)
      a.error = std::move(r);
  });
  return a;
}

// The selection on one connection: each step sends a command and reads its
// answer before the deadline; the first that fails ends the selection.
class Selection {
 public:
  Selection(std::string_view query, std::chrono::milliseconds limit, ProblemLog& problems)
      : query_(query), limit_(limit), problems_(problems), started_(Clock::now()) {
    deadline_.at = started_ + limit + kGrace;
  }

  ServerSelection run(const std::string& conninfo);

 private:
  bool connect(const std::string& conninfo);
  std::optional<ServerSelection> begin();
  std::optional<ServerSelection> prepare();
  std::optional<ServerSelection> checkTree();
  std::optional<ServerSelection> execute();
  // Why a command failed, in the words of the run's stop message.
  ServerSelection failed(const Answer& a);
  ServerSelection timedOut(std::string driver) {
    return ended(ServerSelectionEnd::TimedOut, texts::selectionStopped(limit_), std::move(driver));
  }
  // Keeps the rows of a result of the answer (the first one tells the
  // columns).
  void take(const PGresult* r);
  void takeRow(const PGresult* r, int i);
  void finishRows();

  std::string query_;
  std::chrono::milliseconds limit_;
  ProblemLog& problems_;
  Clock::time_point started_;
  Deadline deadline_;
  std::string place_;
  // Before the connection, whose notice receiver writes it.
  TreeCapture tree_;
  Connection c_{nullptr, &PQfinish};

  // The rows read, and the problems of their values, by the row's number
  // in the order read: told only for the employees that are calculated
  // (SQLite reads no other row).
  ServerRows rows_;
  std::vector<std::pair<size_t, std::string>> rowProblems_;
  int64_t withoutCode_ = 0, outside_ = 0;
  // The columns of EMP in the answer; empty until the first result.
  std::vector<int> columns_;
  std::optional<ServerSelection> columnsWrong_;
};

bool Selection::connect(const std::string& conninfo) {
  const char* keys[] = {"dbname", "options", "client_encoding", "application_name", nullptr};
  const char* values[] = {conninfo.c_str(), "-c DateStyle=ISO -c extra_float_digits=3", "UTF8", "retefuente seleccion",
                          nullptr};
  c_.reset(PQconnectStartParams(keys, values, 1));
  if (!c_) return false;
  PostgresPollingStatusType s = PGRES_POLLING_WRITING;
  while (PQstatus(c_.get()) != CONNECTION_BAD) {
    if (s == PGRES_POLLING_OK) return true;
    if (s == PGRES_POLLING_FAILED) return false;
    if (!waitFor(c_.get(), s == PGRES_POLLING_READING ? POLLIN : POLLOUT, started_ + limit_)) return false;
    s = PQconnectPoll(c_.get());
  }
  return false;
}

ServerSelection Selection::failed(const Answer& a) {
  if (!a.answered) {
    if (deadline_.cancelled) return timedOut(texts::serverDeadlineDriverText());
    return ended(ServerSelectionEnd::Failed, texts::selectionConnectionLost(place_, lastError(c_.get())), "");
  }
  const std::string state = field(a.error.get(), PG_DIAG_SQLSTATE);
  const std::string driver = texts::serverDriverText(state) + ": " + field(a.error.get(), PG_DIAG_MESSAGE_PRIMARY);
  const bool limit = state == kCanceled || state == kLockNotAvailable || state == kIdleTimeout;
  if (limit && (deadline_.cancelled || Clock::now() - started_ >= limit_)) return timedOut(driver);
  std::string text = field(a.error.get(), PG_DIAG_MESSAGE_PRIMARY);
  if (const std::string position = field(a.error.get(), PG_DIAG_STATEMENT_POSITION); !position.empty())
    text += " (" + position + ")";
  return ended(ServerSelectionEnd::Failed, text, texts::serverDriverText(state));
}

std::optional<ServerSelection> Selection::begin() {
  const std::string ms = std::to_string(limit_.count());
  // Limits of the transaction only (LOCAL), so that nothing of the
  // selection outlives it; standard strings, as the filter was read.
  const std::string sql = "START TRANSACTION READ ONLY; SET LOCAL statement_timeout = " + ms +
                          "; SET LOCAL lock_timeout = " + ms +
                          "; SET LOCAL idle_in_transaction_session_timeout = " + std::to_string(2 * limit_.count()) +
                          "; SET LOCAL client_connection_check_interval = 1000"
                          "; SET LOCAL standard_conforming_strings = on"
                          "; SET LOCAL client_min_messages = log; SET LOCAL debug_print_rewritten = on"
                          "; SET LOCAL debug_pretty_print = off";
  Answer a = collect(c_.get(), deadline_, PQsendQuery(c_.get(), sql.c_str()) == 1);
  if (!a.ok()) return failed(a);
  return std::nullopt;
}

// Prepared, the query runs nothing; the server prints its rewritten tree.
std::optional<ServerSelection> Selection::prepare() {
  tree_.text.clear();
  tree_.on = true;
  Answer a = collect(c_.get(), deadline_, PQsendPrepare(c_.get(), kStatement, query_.c_str(), 0, nullptr) == 1);
  tree_.on = false;
  if (!a.ok()) return failed(a);
  Answer off = collect(
      c_.get(), deadline_,
      PQsendQuery(c_.get(), "SET LOCAL debug_print_rewritten = off; SET LOCAL client_min_messages = notice") == 1);
  if (!off.ok()) return failed(off);
  return std::nullopt;
}

// "{1,2,3}", an array of OIDs as the server reads it.
std::string oidArray(const std::set<uint32_t>& oids) {
  std::string out = "{";
  for (uint32_t o : oids) out += (out.size() > 1 ? "," : "") + std::to_string(o);
  return out + "}";
}

std::optional<ServerSelection> Selection::checkTree() {
  const QueryTree tree = readQueryTree(tree_.text);
  const std::string driver = texts::serverTreeRefused();
  if (!tree.seen) return ended(ServerSelectionEnd::Refused, texts::serverQueryTreeNotSeen(), driver);
  if (tree.writes) return ended(ServerSelectionEnd::Refused, texts::serverQueryWrites(), driver);
  if (tree.compound) return ended(ServerSelectionEnd::Refused, texts::serverQueryCompound(), driver);
  if (tree.rowLocks) return ended(ServerSelectionEnd::Refused, texts::serverQueryLocksRows(), driver);

  // The functions the query calls, those of its operators included: one
  // that is volatile, not the server's own, assigns a transaction number
  // (txid_current and pg_current_xact_id, though stable) or runs a query of
  // its own (query_to_xml and its family); the relations it reads that are
  // neither tables nor views; and any domain it converts to, whose CHECK
  // constraints would run functions that are in no tree.
  static const char* const kCheck =
      "SELECT 'f', p.oid::regprocedure::text, p.pronamespace::regnamespace::text, "
      "CASE WHEN p.pronamespace <> 'pg_catalog'::regnamespace THEN 'n' "
      "WHEN p.proname IN ('txid_current', 'pg_current_xact_id') THEN 'x' "
      "WHEN p.proname LIKE '%\\_to\\_xml%' THEN 'q' ELSE 'v' END "
      "FROM pg_proc p WHERE (p.oid = ANY ($1::oid[]) OR p.oid IN "
      "(SELECT o.oprcode FROM pg_operator o WHERE o.oid = ANY ($2::oid[]))) "
      "AND (p.provolatile = 'v' OR p.pronamespace <> 'pg_catalog'::regnamespace "
      "OR p.proname IN ('txid_current', 'pg_current_xact_id') OR p.proname LIKE '%\\_to\\_xml%') "
      "UNION ALL SELECT 'r', c.oid::regclass::text, '', c.relkind::text FROM pg_class c "
      "WHERE c.oid = ANY ($3::oid[]) AND c.relkind NOT IN ('r', 'p', 'v', 'm') "
      "UNION ALL SELECT 'd', t.oid::regtype::text, '', '' FROM pg_type t WHERE t.oid = ANY ($4::oid[]) "
      "ORDER BY 1, 2";
  const std::string functions = oidArray(tree.functions), operators = oidArray(tree.operators),
                    relations = oidArray(tree.relations), domains = oidArray(tree.domains);
  const char* params[] = {functions.c_str(), operators.c_str(), relations.c_str(), domains.c_str()};
  Answer a =
      collect(c_.get(), deadline_, PQsendQueryParams(c_.get(), kCheck, 4, nullptr, params, nullptr, nullptr, 0) == 1);
  if (!a.ok()) return failed(a);
  std::vector<texts::ServerRefused> refused;
  const PGresult* r = a.rows.get();
  for (int i = 0; r != nullptr && i < PQntuples(r); ++i) {
    const std::string_view kind = PQgetvalue(r, i, 0), why = PQgetvalue(r, i, 3);
    texts::ServerRefused f{PQgetvalue(r, i, 1), texts::ServerRefusal::Volatile, PQgetvalue(r, i, 2)};
    if (kind == "r")
      f = {PQgetvalue(r, i, 1), texts::ServerRefusal::NotATable, std::string(why)};
    else if (kind == "d")
      f.why = texts::ServerRefusal::Domain;
    else if (why == "n")
      f.why = texts::ServerRefusal::OutsideCatalog;
    else if (why == "x")
      f.why = texts::ServerRefusal::AssignsTransaction;
    else if (why == "q")
      f.why = texts::ServerRefusal::RunsQueries;
    refused.push_back(std::move(f));
  }
  if (!refused.empty()) return ended(ServerSelectionEnd::Refused, texts::serverQueryRefuses(refused), driver);
  return std::nullopt;
}

// ---- The rows, read in binary.

enum Column {
  kEmpleado,
  kApellidos,
  kNombres,
  kFAntiguedad,
  kTipoNom,
  kClaseNom,
  kProcedimto,
  kPorcRetencion,
  kCentroCosto,
  kTipoSalario,
  kPrcPrestacional,
  kEstado,
  kIndPLiq,
  kFila,
  kColumns
};
enum class Kind { Text, Real, Date, Whole };
struct ColumnOf {
  const char* name;
  Kind kind;
};
constexpr ColumnOf kEmpColumns[kColumns] = {{"EMPLEADO", Kind::Text},         {"APELLIDOS", Kind::Text},
                                            {"NOMBRES", Kind::Text},          {"F_ANTIGUEDAD", Kind::Date},
                                            {"TIPO_NOM", Kind::Text},         {"CLASE_NOM", Kind::Text},
                                            {"Procedimto", Kind::Text},       {"PORC_RETENCION", Kind::Real},
                                            {"CENTRO_COSTO", Kind::Text},     {"TIPO_SALARIO", Kind::Text},
                                            {"PRC_PRESTACIONAL", Kind::Real}, {"ESTADO", Kind::Text},
                                            {"IND_P_LIQ", Kind::Text},        {"FILA", Kind::Whole}};

bool ofKind(Oid type, Kind kind) {
  switch (kind) {
    case Kind::Text:
      return type == kBpchar || type == kText || type == kVarchar;
    case Kind::Real:
      return type == kFloat8 || type == kFloat4;
    case Kind::Date:
      return type == kDate;
    case Kind::Whole:
      return type == kInt8 || type == kInt4 || type == kInt2;
  }
  return false;
}

uint64_t bigEndian(const char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// The value of row `i`, column `col` of `r`, by kind (binary forms: 2, 4
// or 8 bytes for integers, 4 or 8 for reals, the bytes of a text).
struct Cell {
  const PGresult* r;
  int i, col;
  bool null() const { return PQgetisnull(r, i, col) != 0; }
  const char* bytes() const { return PQgetvalue(r, i, col); }
  int length() const { return PQgetlength(r, i, col); }
  std::string_view text() const {
    return null() ? std::string_view() : std::string_view(bytes(), static_cast<size_t>(length()));
  }
  int64_t whole() const {
    const uint64_t v = bigEndian(bytes(), length());
    if (length() == 2) return static_cast<int16_t>(v);
    if (length() == 4) return static_cast<int32_t>(v);
    return static_cast<int64_t>(v);
  }
  double real() const {
    if (length() == 4) {
      const auto bits = static_cast<uint32_t>(bigEndian(bytes(), 4));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    const uint64_t bits = bigEndian(bytes(), 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Whether the text is `want` once trailing blanks are left out, as the
  // server's bpchar compares; NULL equals nothing.
  bool is(std::string_view want) const { return !null() && host::rtrim(text()) == want; }
};

// The columns of EMP in the answer, found by name; a refusal when one is
// missing or of another type.
std::optional<ServerSelection> columnsOf(const PGresult* r, const std::string& place, std::vector<int>& columns) {
  columns.assign(kColumns, -1);
  for (size_t i = 0; i < kColumns; ++i) {
    const int at = PQfnumber(r, kEmpColumns[i].name);
    if (at < 0) return ended(ServerSelectionEnd::Failed, texts::serverNoColumn(place, kEmpColumns[i].name), "");
    if (!ofKind(PQftype(r, at), kEmpColumns[i].kind))
      return ended(ServerSelectionEnd::Failed,
                   texts::serverColumnType(place, kEmpColumns[i].name, std::to_string(PQftype(r, at))), "");
    columns[i] = at;
  }
  return std::nullopt;
}

void Selection::take(const PGresult* r) {
  if (columns_.empty()) {
    columnsWrong_ = columnsOf(r, place_, columns_);
    if (columnsWrong_) return;
  }
  for (int i = 0; i < PQntuples(r); ++i) takeRow(r, i);
}

void Selection::takeRow(const PGresult* r, int i) {
  const auto cell = [&](Column c) { return Cell{r, i, columns_[c]}; };
  // The two fixed conditions, again: no filter can bring another row.
  if (!cell(kEstado).is("") || cell(kIndPLiq).null() || cell(kIndPLiq).is("0")) {
    ++outside_;
    return;
  }
  if (cell(kEmpleado).null()) {
    ++withoutCode_;
    return;
  }
  const size_t number = rows_.size();
  const std::string_view key = host::rtrim(cell(kEmpleado).text());
  // Where a value is, named only for a problem with it.
  const auto place = [&](Column c) { return texts::valueOf("EMP", kEmpColumns[c].name, key); };
  const auto real = [&](Column c) {
    if (cell(c).null()) return 0.0;
    const double v = cell(c).real();
    const Number n = checkedNumber(v, false);
    if (n.damage == Damage::NotFinite) rowProblems_.emplace_back(number, texts::notFiniteNumber(place(c)));
    if (n.damage == Damage::TooLarge) {
      char buf[32];
      const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
      rowProblems_.emplace_back(number,
                                texts::tooLargeNumber(place(c), std::string_view(buf, static_cast<size_t>(end - buf))));
    }
    return n.value;
  };
  const auto date = [&](Column c) -> int32_t {
    if (cell(c).null()) {
      rowProblems_.emplace_back(number, texts::emptyDate(place(c)));
      return 0;
    }
    const int64_t server = static_cast<int32_t>(bigEndian(cell(c).bytes(), 4));
    const int64_t day = server + kServerEpochDay;
    if (day >= 1 && day <= kLastDay) return static_cast<int32_t>(day);
    // The server's infinity and -infinity are its largest and smallest
    // values.
    const bool infinite = server == INT32_MAX || server == INT32_MIN;
    rowProblems_.emplace_back(number, texts::badDate(place(c), texts::serverDateOutside(day > kLastDay, infinite)));
    return 0;
  };
  ServerRows::Values values;
  values.F_ANTIGUEDAD = date(kFAntiguedad);
  values.PORC_RETENCION = real(kPorcRetencion);
  values.PRC_PRESTACIONAL = real(kPrcPrestacional);
  rows_.add(cell(kFila).null() ? 0 : cell(kFila).whole(),
            {cell(kEmpleado).text(), cell(kApellidos).text(), cell(kNombres).text(), cell(kTipoNom).text(),
             cell(kClaseNom).text(), cell(kProcedimto).text(), cell(kCentroCosto).text(), cell(kTipoSalario).text(),
             cell(kEstado).text(), cell(kIndPLiq).text()},
            values);
}

std::optional<ServerSelection> Selection::execute() {
  // One row at a time: the answer is not held whole beside the rows made
  // of it.
  const bool sent = PQsendQueryPrepared(c_.get(), kStatement, 0, nullptr, nullptr, nullptr, 1) == 1;
  if (sent) (void)PQsetSingleRowMode(c_.get());
  Answer a;
  a.answered = readResults(c_.get(), deadline_, [&](Result r) {
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_SINGLE_TUPLE || s == PGRES_TUPLES_OK) {
      if (!columnsWrong_ && !a.error) take(r.get());
    } else if (!a.error) {
      a.error = std::move(r);
    }
  });
  if (!sent) a.answered = false;
  if (!a.ok()) return failed(a);
  if (columnsWrong_) return std::move(columnsWrong_);
  return std::nullopt;
}

// Puts the rows in FILA order, marks the codes that are not calculated and
// tells the problems: as the SQLite selection tells them, the rows without
// a code, then each code held twice (in code order), then those of each
// employee in the order of the selection.
void Selection::finishRows() {
  rows_.sortByFila();
  if (outside_ > 0) problems_.add(texts::serverRowsOutsideSelection(outside_));
  if (withoutCode_ > 0) problems_.add(texts::employeeCodesNull(withoutCode_));
  std::vector<size_t> byCode(rows_.size());
  for (size_t i = 0; i < byCode.size(); ++i) byCode[i] = i;
  std::stable_sort(byCode.begin(), byCode.end(), [&](size_t a, size_t b) { return rows_.code(a) < rows_.code(b); });
  for (size_t from = 0, to = 0; from < byCode.size(); from = to) {
    while (to < byCode.size() && rows_.code(byCode[to]) == rows_.code(byCode[from])) ++to;
    if (to - from < 2) continue;
    problems_.add(
        texts::employeeCodeRepeated(host::utf8::cut(rows_.code(byCode[from]), 60), static_cast<int64_t>(to - from)));
    for (size_t k = from; k < to; ++k) rows_.setSkip(byCode[k], ServerSkip::RepeatedCode);
  }
  // rowProblems_ is in the order the rows were read.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_.skip(i)) continue;
    if (host::utf8::characterCount(rows_.code(i)) > kEmployeeCodeWidth) {
      rows_.setSkip(i, ServerSkip::CodeTooLong);
      problems_.add(texts::employeeCodeTooLong(host::utf8::cut(rows_.code(i), 60), kEmployeeCodeWidth));
      continue;
    }
    auto p = std::lower_bound(rowProblems_.begin(), rowProblems_.end(), rows_.added(i),
                              [](const auto& e, size_t n) { return e.first < n; });
    for (; p != rowProblems_.end() && p->first == rows_.added(i); ++p) problems_.add(std::move(p->second));
  }
  rowProblems_.clear();
}

ServerSelection Selection::run(const std::string& conninfo) {
  {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    // libpq's text may quote the string, password and all: it is not shown.
    PQfreemem(error);
    if (options == nullptr) return ended(ServerSelectionEnd::Failed, texts::serverConninfoInvalid(), "");
    std::string host, database;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (o->val == nullptr) continue;
      if (std::strcmp(o->keyword, "host") == 0 || (host.empty() && std::strcmp(o->keyword, "hostaddr") == 0))
        host = o->val;
      if (std::strcmp(o->keyword, "dbname") == 0) database = o->val;
    }
    PQconninfoFree(options);
    place_ = texts::serverPlace(host, database);
  }
  if (!connect(conninfo)) {
    if (Clock::now() >= started_ + limit_) return timedOut(texts::serverDeadlineDriverText());
    return ended(ServerSelectionEnd::Failed, texts::serverNoConnection(place_, lastError(c_.get())), "");
  }
  PQsetNoticeReceiver(c_.get(), onNotice, &tree_);
  for (auto step : {&Selection::begin, &Selection::prepare, &Selection::checkTree, &Selection::execute})
    if (std::optional<ServerSelection> stop = (this->*step)()) return std::move(*stop);
  // Nothing of the selection is kept on the server: the transaction only
  // read, and the connection closes with it.
  (void)collect(c_.get(), deadline_, PQsendQuery(c_.get(), "ROLLBACK") == 1);
  c_.reset();
  finishRows();
  ServerSelection out;
  out.end = ServerSelectionEnd::Selected;
  out.employees = std::move(rows_);
  return out;
}

}  // namespace

ServerSelection selectEmployeesOnServer(const std::string& conninfo, std::string_view filter,
                                        std::chrono::milliseconds limit, ProblemLog& problems) {
  const std::string_view trimmed = host::rtrim(filter);
  if (trimmed.find('\0') != std::string_view::npos)
    return ended(ServerSelectionEnd::Refused, texts::queryNulCharacter(), texts::serverFilterNotSent());
  if (!trimmed.empty())
    if (const ServerFilter f = readServerFilter(trimmed); !f.refusal.empty())
      return ended(ServerSelectionEnd::Refused, f.refusal, texts::serverFilterNotSent());
  return selectWithQueryOnServer(conninfo, serverEmployeeQuery(trimmed), limit, problems);
}

ServerSelection selectWithQueryOnServer(const std::string& conninfo, std::string_view query,
                                        std::chrono::milliseconds limit, ProblemLog& problems) {
  if (query.find('\0') != std::string_view::npos)
    return ended(ServerSelectionEnd::Refused, texts::queryNulCharacter(), texts::serverFilterNotSent());
  if (const size_t length = host::sqlTextLength(query); length > host::kMaxSqlText)
    return ended(ServerSelectionEnd::Refused, texts::queryTooLong(length, host::kMaxSqlText),
                 texts::serverFilterNotSent());
  return Selection(query, limit, problems).run(conninfo);
}

}  // namespace platform
