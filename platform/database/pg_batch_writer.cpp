#include "platform/database/pg_batch_writer.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/database/payroll_layout.h"
#include "platform/database/pg_array_text.h"
#include "platform/database/run_tables.h"
#include "platform/texts/pg_flujos.h"

namespace platform {
namespace {

constexpr const char* kWriteBatch = "escribir_lote";
// The arrays of the result rows: the owner of each, then one per column of
// RESULTADOS after ID and CORRIDA, in the layout's order.
constexpr int kResultArrays = 32;
constexpr int kWriteBatchParams = 11 + kResultArrays;

// A column's array type, by the column's kind.
const char* arrayType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::TextOrNull:
      return "text[]";
    case ColumnKind::Real:
      return "float8[]";
    case ColumnKind::Date:
      return "date[]";
    default:
      return "bigint[]";
  }
}

// One statement for the whole batch, so that an employee whose EMP row is
// not there gets none of its writes: the later parts see what the EMP
// update returned. Owners ($4, $12) are the employees whose work wrote each
// variable or result row; lines and rows of no employee have a blank owner.
std::string writeBatchSql() {
  std::string columns, arrays = "$12::text[]", names = "o", picked;
  int param = 13;
  for (const LayoutColumn& c : layoutTable("RESULTADOS")->columns) {
    const std::string name = c.name;
    if (name == "ID" || name == "CORRIDA") continue;
    columns += ", " + name;
    arrays += ", $" + std::to_string(param++) + "::" + arrayType(c.kind);
    names += ", " + name;
    picked += ", r." + name;
  }
  return "WITH emp_u AS ("
         " UPDATE EMP SET PORC_RETENCION = u.p, Procedimto = u.m"
         " FROM unnest($1::text[], $2::float8[], $3::text[]) AS u(e, p, m)"
         " WHERE EMP.EMPLEADO = u.e::bpchar RETURNING EMP.EMPLEADO),"
         " missing AS ("
         " SELECT u.e FROM unnest($1::text[]) AS u(e)"
         " WHERE NOT EXISTS (SELECT 1 FROM emp_u WHERE emp_u.EMPLEADO = u.e::bpchar)),"
         " emv_u AS ("
         " INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO)"
         " SELECT v.e, v.v, v.x, v.c FROM unnest($4::text[], $5::text[], $6::text[], $7::text[], $8::text[])"
         " AS v(o, e, v, x, c) WHERE NOT EXISTS (SELECT 1 FROM missing WHERE missing.e = v.o)"
         " ON CONFLICT (EMPLEADO, VARIABLE) DO UPDATE SET VALOR = excluded.VALOR, CENTRO_COSTO = "
         "excluded.CENTRO_COSTO),"
         " rru_i AS ("
         " INSERT INTO RRU (TEXTO, CORRIDA, EMPLEADO)"
         " SELECT l.t, $11::bigint, l.e FROM unnest($9::text[], $10::text[]) WITH ORDINALITY AS l(t, e, n)"
         " WHERE NOT EXISTS (SELECT 1 FROM missing WHERE missing.e = l.e) ORDER BY l.n),"
         " res_i AS ("
         " INSERT INTO RESULTADOS (CORRIDA" +
         columns + ") SELECT $11::bigint" + picked + " FROM unnest(" + arrays + ") WITH ORDINALITY AS r(" + names +
         ", n) WHERE NOT EXISTS (SELECT 1 FROM missing WHERE missing.e = r.o) ORDER BY r.n)"
         " SELECT e FROM missing";
}

// Adds result row `r` of employee `owner` to the arrays, in their order.
void addResultRow(std::vector<ArrayText>& a, std::string_view owner, const ResultRow& r) {
  size_t i = 0;
  auto text = [&](std::string_view t) { a[i++].add(t); };
  auto whole = [&](int64_t v) { a[i++].add(std::string_view(std::to_string(v))); };
  // SQLite stores a NaN as NULL: so does the server's row.
  auto real = [&](const std::optional<double>& v) {
    if (v && !std::isnan(*v))
      a[i++].add(*v);
    else
      a[i++].addNull();
  };
  auto optionalText = [&](const std::optional<std::string>& t) {
    if (t)
      a[i++].add(*t);
    else
      a[i++].addNull();
  };
  text(owner);
  whole(r.position);
  text(r.code);
  text(r.name);
  text(r.result);
  text(r.reason);
  text(r.detail);
  whole(r.update ? 1 : 0);
  real(r.pctBefore);
  real(r.pctAfter);
  real(r.pctReport);
  text(r.procBefore);
  text(r.procAfter);
  if (r.days)
    whole(*r.days);
  else
    a[i++].addNull();
  for (const ResultFigure& f : kResultFigures)
    real(r.figures ? std::optional<double>((*r.figures).*f.figure) : std::nullopt);
  text(r.variable);
  optionalText(r.varBefore);
  optionalText(r.varAfter);
  text(r.varCc);
  text(r.varsRead);
  text(r.fingerprint);
  if (r.hired > 0)
    text(host::isoDate(r.hired));
  else
    a[i++].addNull();
}

constexpr const char* kSynchronous = "SELECT set_config('synchronous_commit', 'on', true)";
constexpr const char* kTransactionId = "SELECT pg_current_xact_id()::text";

// How long a batch whose backend outlived the connection is waited for.
constexpr std::chrono::seconds kInDoubtWait{15};
constexpr std::chrono::milliseconds kPoll{50};

std::string key(std::string_view empleado, std::string_view variable) {
  std::string k(host::rtrim(empleado));
  k += '\0';
  k += host::rtrim(variable);
  return k;
}

}  // namespace

PgBatchWriter::PgBatchWriter(const std::string& uri, int64_t run, PgBatchOptions options)
    : uri_(uri), run_(run), options_(options) {
  options_.employeesPerBatch = std::max<size_t>(1, options_.employeesPerBatch);
  options_.batchesInFlight = std::max<size_t>(1, options_.batchesInFlight);
  // A backend whose client is gone ends at its next check instead of
  // running the batches it still holds.
  db_ = openStreamConnection(uri, "retefuente escritura",
                             "-c synchronous_commit=off -c client_connection_check_interval=1s");
  if (!db_) throw std::bad_alloc();
  server_ = serverName(db_.get());
  if (PQstatus(db_.get()) != CONNECTION_OK) throw Error(texts::pgWriterNotOpened(server_, errorOf(db_.get())));
  PgStreamResult r(PQprepare(db_.get(), kWriteBatch, writeBatchSql().c_str(), kWriteBatchParams, nullptr));
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
    throw Error(texts::pgWriterNotOpened(server_, errorOf(db_.get(), r.get())));
  if (PQenterPipelineMode(db_.get()) != 1) throw Error(texts::pgWriterNotOpened(server_, errorOf(db_.get())));
  open_.serial = nextSerial_++;
}

PgBatchWriter::~PgBatchWriter() = default;

void PgBatchWriter::beginEmployee(std::string_view code) {
  current_ = Employee{};
  current_.code.assign(host::rtrim(code));
  currentLines_.clear();
  currentResult_.reset();
  inEmployee_ = true;
}

void PgBatchWriter::updateEmployee(double porcRetencion, std::string_view procedimto) {
  current_.row = PgEmployeeRow{porcRetencion, std::string(host::rtrim(procedimto))};
}

void PgBatchWriter::putVariable(std::string_view empleado, std::string_view variable, std::string_view valor,
                                std::string_view centroCosto) {
  const std::string_view e = host::rtrim(empleado), v = host::rtrim(variable);
  PgVariable value{std::string(host::rtrim(valor)), std::string(host::rtrim(centroCosto))};
  for (Variable& held : current_.variables)
    if (held.empleado == e && held.variable == v) {
      held.value = std::move(value);
      return;
    }
  current_.variables.push_back({std::string(e), std::string(v), std::move(value)});
}

void PgBatchWriter::addTraceLine(std::string_view text) {
  if (inEmployee_)
    currentLines_.push_back({std::string(host::rtrim(text)), current_.code});
  else
    open_.lines.push_back({std::string(host::rtrim(text)), std::string()});
}

void PgBatchWriter::addResult(ResultRow row) {
  if (inEmployee_)
    currentResult_ = std::move(row);
  else
    open_.results.push_back({std::string(), std::move(row)});
}

void PgBatchWriter::keep() {
  if (!inEmployee_) return;
  inEmployee_ = false;
  // A full batch goes when the next employee is kept, so that the last one
  // is never empty and its synchronous commit flushes every earlier one.
  // Codes are unique within a batch: the EMP update matches each row once.
  if (open_.employees.size() >= options_.employeesPerBatch || openCodes_.count(current_.code) != 0) send(false);
  const size_t at = open_.employees.size();
  if (current_.row) rows_[current_.code] = {open_.serial, at, 0};
  for (size_t i = 0; i < current_.variables.size(); ++i) {
    Held& held = variables_[key(current_.variables[i].empleado, current_.variables[i].variable)];
    if (held.serial == open_.serial) open_.employees[held.employee].variables[held.index].superseded = true;
    held = {open_.serial, at, i};
  }
  for (Line& line : currentLines_) open_.lines.push_back(std::move(line));
  currentLines_.clear();
  if (currentResult_) open_.results.push_back({current_.code, std::move(*currentResult_)});
  currentResult_.reset();
  openCodes_.insert(current_.code);
  open_.employees.push_back(std::move(current_));
  current_ = Employee{};
}

void PgBatchWriter::drop() {
  inEmployee_ = false;
  current_ = Employee{};
  currentLines_.clear();
  currentResult_.reset();
}

const PgBatchWriter::Batch* PgBatchWriter::batchOf(uint64_t serial) const {
  if (serial == open_.serial) return &open_;
  for (const Batch& b : inFlight_)
    if (b.serial == serial) return &b;
  return nullptr;
}

std::optional<PgVariable> PgBatchWriter::heldVariable(std::string_view empleado, std::string_view variable) const {
  const std::string_view e = host::rtrim(empleado), v = host::rtrim(variable);
  if (inEmployee_)
    for (const Variable& held : current_.variables)
      if (held.empleado == e && held.variable == v) return held.value;
  const auto it = variables_.find(key(e, v));
  if (it == variables_.end()) return std::nullopt;
  const Batch* b = batchOf(it->second.serial);
  if (b == nullptr) return std::nullopt;
  return b->employees[it->second.employee].variables[it->second.index].value;
}

std::optional<PgEmployeeRow> PgBatchWriter::heldEmployeeRow(std::string_view empleado) const {
  const std::string_view e = host::rtrim(empleado);
  if (inEmployee_ && current_.code == e && current_.row) return current_.row;
  const auto it = rows_.find(std::string(e));
  if (it == rows_.end()) return std::nullopt;
  const Batch* b = batchOf(it->second.serial);
  if (b == nullptr) return std::nullopt;
  return b->employees[it->second.employee].row;
}

void PgBatchWriter::send(bool synchronous) {
  Batch b = std::move(open_);
  open_ = Batch{};
  open_.serial = nextSerial_++;
  openCodes_.clear();
  if (b.employees.empty() && b.lines.empty() && b.results.empty()) return;
  b.synchronous = synchronous;
  while (!lost_ && inFlight_.size() >= options_.batchesInFlight) readOldest();
  if (lost_) {
    // Nothing goes to a server no longer reached: the batch is untouched.
    PgBatchProblem p{PgBatchProblem::Kind::Lost,
                     PgBatchProblem::Fate::Untouched,
                     {},
                     texts::pgConnectionLost(lostWhy_) + " " + texts::pgBatchNotCommitted()};
    for (const Employee& e : b.employees) p.employees.push_back(e.code);
    problems_.push_back(std::move(p));
    release(b);
    return;
  }

  ArrayText empCodes, empPorc, empProc, owners, emvEmp, emvVar, emvValor, emvCentro, lines, lineEmp;
  for (const Employee& e : b.employees) {
    if (e.row) {
      empCodes.add(e.code);
      empPorc.add(e.row->PORC_RETENCION);
      empProc.add(e.row->Procedimto);
    }
    for (const Variable& v : e.variables) {
      if (v.superseded) continue;
      owners.add(e.code);
      emvEmp.add(v.empleado);
      emvVar.add(v.variable);
      emvValor.add(v.value.VALOR);
      emvCentro.add(v.value.CENTRO_COSTO);
    }
  }
  for (const Line& l : b.lines) {
    lines.add(l.text);
    lineEmp.add(l.employee);
  }
  std::vector<ArrayText> results(kResultArrays);
  for (const Result& r : b.results) addResultRow(results, r.owner, r.row);
  std::vector<std::string> params = {std::move(empCodes).done(), std::move(empPorc).done(),   std::move(empProc).done(),
                                     std::move(owners).done(),   std::move(emvEmp).done(),    std::move(emvVar).done(),
                                     std::move(emvValor).done(), std::move(emvCentro).done(), std::move(lines).done(),
                                     std::move(lineEmp).done(),  std::to_string(run_)};
  for (ArrayText& a : results) params.push_back(std::move(a).done());
  const char* values[kWriteBatchParams];
  for (int i = 0; i < kWriteBatchParams; ++i) values[i] = params[static_cast<size_t>(i)].c_str();
  // An unrecorded run's lines belong to no run, as on a file.
  constexpr int kRun = 10;
  if (run_ == 0) values[kRun] = nullptr;

  PGconn* c = db_.get();
  // The transaction id first, flushed at once: should the connection be
  // lost, the batch is asked about by it.
  const bool sent =
      (!synchronous || PQsendQueryParams(c, kSynchronous, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1) &&
      PQsendQueryParams(c, kTransactionId, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
      PQsendFlushRequest(c) == 1 &&
      PQsendQueryPrepared(c, kWriteBatch, kWriteBatchParams, values, nullptr, nullptr, 0) == 1 &&
      PQpipelineSync(c) == 1;
  inFlight_.push_back(std::move(b));
  sentAny_ = true;
  if (!sent) {
    std::deque<Batch> unresolved;
    unresolved.swap(inFlight_);
    connectionLost(errorOf(c), std::move(unresolved));
  }
}

void PgBatchWriter::readOldest() {
  if (inFlight_.empty()) return;
  Batch b = std::move(inFlight_.front());
  inFlight_.pop_front();
  if (readResults(b)) {
    release(b);
    return;
  }
  std::deque<Batch> unresolved;
  unresolved.swap(inFlight_);
  unresolved.push_front(std::move(b));
  connectionLost(errorOf(db_.get()), std::move(unresolved));
}

bool PgBatchWriter::readResults(Batch& b) {
  PGconn* c = db_.get();
  enum class Part { Synchronous, TransactionId, Writes };
  std::vector<Part> parts;
  if (b.synchronous) parts.push_back(Part::Synchronous);
  parts.push_back(Part::TransactionId);
  parts.push_back(Part::Writes);
  size_t next = 0;
  std::string refused;
  std::vector<std::string> missing;
  bool endOfStatement = false;
  for (;;) {
    PgStreamResult r(PQgetResult(c));
    if (PQstatus(c) == CONNECTION_BAD) return false;
    if (!r) {
      // The end of one statement's results; two in a row: nothing more
      // is coming, out of step with what was sent.
      if (endOfStatement) return false;
      endOfStatement = true;
      continue;
    }
    endOfStatement = false;
    const ExecStatusType st = PQresultStatus(r.get());
    if (st == PGRES_PIPELINE_SYNC) break;
    if (next >= parts.size()) return false;  // out of step with what was sent
    const Part part = parts[next++];
    if (st == PGRES_FATAL_ERROR) {
      if (refused.empty()) refused = errorOf(c, r.get());
    } else if (st == PGRES_TUPLES_OK && part == Part::TransactionId && PQntuples(r.get()) == 1) {
      b.xid = PQgetvalue(r.get(), 0, 0);
    } else if (st == PGRES_TUPLES_OK && part == Part::Writes) {
      for (int i = 0; i < PQntuples(r.get()); ++i) missing.emplace_back(PQgetvalue(r.get(), i, 0));
    }
  }
  if (!refused.empty()) {
    PgBatchProblem p{
        PgBatchProblem::Kind::Refused, PgBatchProblem::Fate::Untouched, {}, texts::pgBatchRefused(refused)};
    for (const Employee& e : b.employees) p.employees.push_back(e.code);
    problems_.push_back(std::move(p));
  } else if (!missing.empty()) {
    problems_.push_back(
        {PgBatchProblem::Kind::NotAvailable, PgBatchProblem::Fate::Untouched, missing, texts::pgEmployeeRowMissing()});
  }
  return true;
}

void PgBatchWriter::release(const Batch& b) {
  for (const Employee& e : b.employees) {
    if (const auto it = rows_.find(e.code); it != rows_.end() && it->second.serial == b.serial) rows_.erase(it);
    for (const Variable& v : e.variables)
      if (const auto it = variables_.find(key(v.empleado, v.variable));
          it != variables_.end() && it->second.serial == b.serial)
        variables_.erase(it);
  }
}

void PgBatchWriter::connectionLost(const std::string& why, std::deque<Batch> unresolved) {
  lost_ = true;
  lostWhy_ = why;
  // Ask a new connection what became of each batch by its transaction id;
  // a backend that outlived the connection may still be finishing one.
  PgStreamConnection asker = openStreamConnection(uri_, "retefuente escritura", "");
  const bool canAsk = asker && PQstatus(asker.get()) == CONNECTION_OK;
  for (Batch& b : unresolved) {
    PgBatchProblem::Fate fate = PgBatchProblem::Fate::InDoubt;
    if (canAsk && b.xid) {
      const auto deadline = std::chrono::steady_clock::now() + kInDoubtWait;
      const char* const value[] = {b.xid->c_str()};
      for (;;) {
        PgStreamResult r(
            PQexecParams(asker.get(), "SELECT pg_xact_status($1::xid8)", 1, nullptr, value, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0)) break;
        const std::string status = PQgetvalue(r.get(), 0, 0);
        if (status == "committed") fate = PgBatchProblem::Fate::Posted;
        if (status == "aborted") fate = PgBatchProblem::Fate::Untouched;
        if (status != "in progress" || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(kPoll);
      }
    }
    const std::string what = fate == PgBatchProblem::Fate::Posted      ? texts::pgBatchCommitted()
                             : fate == PgBatchProblem::Fate::Untouched ? texts::pgBatchNotCommitted()
                                                                       : texts::pgBatchInDoubt();
    PgBatchProblem p{PgBatchProblem::Kind::Lost, fate, {}, texts::pgConnectionLost(why) + " " + what};
    for (const Employee& e : b.employees) p.employees.push_back(e.code);
    problems_.push_back(std::move(p));
    release(b);
  }
}

std::vector<PgBatchProblem> PgBatchWriter::takeProblems() {
  std::vector<PgBatchProblem> taken;
  taken.swap(problems_);
  return taken;
}

void PgBatchWriter::waitForFlush() {
  // The log flushed up to where it ends now holds every commit of this
  // connection: the last synchronous commit did it, or, when that batch
  // wrote nothing or was refused, a synchronous commit of a transaction of
  // its own (given an id, so that it has a commit to flush) does it; should
  // that fail, the server's log writer does it shortly.
  PGconn* c = db_.get();
  // The results up to the pipeline's sync: false when the connection broke
  // or a statement failed; `answer`, when given, the value of a one-row result.
  auto untilSync = [&](std::optional<std::string>* answer) {
    bool ok = true;
    for (;;) {
      PgStreamResult r(PQgetResult(c));
      if (PQstatus(c) == CONNECTION_BAD) return false;
      if (!r) continue;
      const ExecStatusType st = PQresultStatus(r.get());
      if (st == PGRES_PIPELINE_SYNC) return ok;
      if (st == PGRES_TUPLES_OK && answer && PQntuples(r.get()) == 1) *answer = PQgetvalue(r.get(), 0, 0);
      if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) ok = false;
    }
  };
  if (PQsendQueryParams(c, kSynchronous, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
      PQsendQueryParams(c, kTransactionId, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 && PQpipelineSync(c) == 1 &&
      untilSync(nullptr))
    return;
  auto ask = [&](const char* sql, const char* param) -> std::optional<std::string> {
    const char* const value[] = {param};
    std::optional<std::string> answer;
    if (PQsendQueryParams(c, sql, param ? 1 : 0, nullptr, param ? value : nullptr, nullptr, nullptr, 0) != 1 ||
        PQpipelineSync(c) != 1 || !untilSync(&answer))
      return std::nullopt;
    return answer;
  };
  const std::optional<std::string> end = ask("SELECT pg_current_wal_insert_lsn()::text", nullptr);
  const auto deadline = std::chrono::steady_clock::now() + kInDoubtWait;
  while (end) {
    const std::optional<std::string> flushed = ask("SELECT pg_current_wal_flush_lsn() >= $1::pg_lsn", end->c_str());
    if (flushed == "t") return;
    if (!flushed || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  problems_.push_back(
      {PgBatchProblem::Kind::Lost, PgBatchProblem::Fate::InDoubt, {}, texts::pgFinalCommitFailed(errorOf(c))});
}

void PgBatchWriter::flush() {
  if (finished_) return;
  send(false);
  while (!inFlight_.empty()) readOldest();
}

std::vector<PgBatchProblem> PgBatchWriter::finish() {
  if (!finished_) {
    finished_ = true;
    drop();
    send(true);
    while (!inFlight_.empty()) readOldest();
    if (!lost_ && sentAny_) waitForFlush();
  }
  return takeProblems();
}

}  // namespace platform
