/*
 * Serves the payroll calculation its tables from a PostgreSQL server and gathers what it writes.
 * beginRun takes the run's lock and opens the batch writer; selectEmployees reads the selection
 * and starts the movement stream; nextEmployee then closes the employee before and opens the next.
 * Reads come from caches, from a piece read ahead or from a statement, while writes wait in
 * writer_ until closeEmployee keeps or drops them together. A failed read marks the employee
 * through readFailed, and that mark is what makes closeEmployee drop. finishRecording must come
 * before finishRun, which gives up the writer and the lock.
 */
#include "platform/database/pg_payroll_data.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/database/movement_sums.h"
#include "platform/database/named_values.h"
#include "platform/database/pg_array_text.h"
#include "platform/database/pg_batch_writer.h"
#include "platform/database/pg_connection.h"
#include "platform/database/pg_movement_stream.h"
#include "platform/database/pg_run_lock.h"
#include "platform/database/pg_run_recorder.h"
#include "platform/database/pg_schema.h"
#include "platform/database/pg_selection.h"
#include "platform/database/pg_session.h"
#include "platform/database/result_row.h"
#include "platform/database/session_records.h"
#include "platform/texts/corridas.h"
#include "platform/texts/database.h"
#include "platform/texts/pg_corrida.h"

namespace platform {
namespace {

// Host status codes of a missing record and of one that cannot be written.
constexpr int32_t kRecordNotFound = 35;
constexpr int32_t kRecordNotAvailable = 33;
// A read or write the server refused.
constexpr int32_t kServerFailed = 1;
// The employees whose variables are read in one statement.
constexpr size_t kPieceEmployees = 256;
// PostgreSQL keeps at most this many bytes of an application_name.
constexpr size_t kApplicationNameBytes = 63;

host::Status notFound(const char* file) {
  host::Status st;
  st.code = kRecordNotFound;
  st.text = texts::recordNotFound();
  st.file = file;
  return st;
}

host::Status failed(const char* file, const std::string& why) {
  host::Status st;
  st.code = kServerFailed;
  st.text = why;
  st.file = file;
  return st;
}

// How other sessions see the run: who runs it, where, and its process.
std::string variableKey(std::string_view code, std::string_view variable) {
  // The zero byte keeps the parts apart: without it code 12 with variable 3 and code 1 with
  // variable 23 would share a key. Blanks at the end are cut so that padded and stored texts meet.
  std::string k(host::rtrim(code));
  k += '\0';
  k += host::rtrim(variable);
  return k;
}

std::string runApplicationName() {
  const char* user = std::getenv("USER");
  // Without USER the account of the effective user id gives the name, and "?" stands when that
  // fails too.
  if (user == nullptr || *user == '\0') {
    const struct passwd* account = ::getpwuid(::geteuid());
    user = account != nullptr ? account->pw_name : nullptr;
  }
  // Zero-filled and one byte longer than gethostname may use, so a name cut to fit still ends in a
  // zero.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name = std::string("retefuente run: ") + (user && *user ? user : "?") + "@" + host + " pid " +
                     std::to_string(::getpid());
  if (name.size() > kApplicationNameBytes) name.resize(kApplicationNameBytes);
  return name;
}

std::optional<double> realColumn(const SqlQuery& q, int column) {
  if (q.isNull(column)) return std::nullopt;
  return q.real(column);
}

// A number of the policy query's text result; NULL and a text that is not
// a number are 0.
double policyNumber(std::string_view text) {
  double v = 0;
  // The whole text must be the number: 12.5 is taken, while 12x and a leading blank give 0.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return checkedNumber(v, false).value;
}

}  // namespace

ServerPayrollData::ServerPayrollData(const std::string& uri)
    : uri_(uri),
      db_(std::make_unique<PgSession>(uri, runApplicationName())),
      recorder_(std::make_unique<PgRunRecorder>(*db_, problems_)) {
  checkServerSchema(*db_);
  const std::string fila = db_->dialect().writtenOrder();
  emvGet_ =
      db_->prepare("SELECT EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO FROM EMV WHERE EMPLEADO = ?1 AND VARIABLE = ?2");
  tnmGet_ = db_->prepare("SELECT TIPO_NOM, NOMBRE FROM TNM WHERE TIPO_NOM = ?1");
  variableGet_ = db_->prepare("SELECT VALOR FROM VARIABLES WHERE EMPLEADO = ?1 AND NUMERO = ?2");
  essoGet_ = db_->prepare("SELECT VALOR FROM ESSO WHERE NOMBRE = ?1 AND ANO = ?2");
  pieceVariables_ =
      db_->prepare("SELECT EMPLEADO, NUMERO, VALOR FROM VARIABLES WHERE EMPLEADO = ANY (CAST(?1 AS bpchar[]))");
  pieceEmv_ = db_->prepare(
      "SELECT EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO FROM EMV WHERE EMPLEADO = ANY (CAST(?1 AS bpchar[]))");
  paramsGet_ = db_->prepare("SELECT CLAVE, VALOR FROM PARAMETROS WHERE CONCEPTO = ?1");
  // SQLite sorts NULL first.
  timGet_ = db_->prepare(
      "SELECT CLASE, DESDE, HASTA, VAR1, VAR2, VAR3 FROM TIM WHERE CLASE = ?1 ORDER BY DESDE NULLS FIRST, " + fila);
}

ServerPayrollData::~ServerPayrollData() {
  // A run left without finishRun (an exception unwinding) keeps what is
  // complete.
  try {
    // After a regular finishRun both conditions are false and nothing happens here.
    if (writer_ || locked_) {
      // Must precede finishRun: it drops the open employee and clears inEmployee_, so that
      // closeEmployee inside finishRun does not keep half an employee's work.
      keepCompleteWork();
      finishRun();
    }
  } catch (const std::exception&) {
    // The batches sent are each whole or absent; the lock goes with the
    // connection.
  }
}

const std::string& ServerPayrollData::name() const { return db_->name(); }

bool ServerPayrollData::selectConcept(std::string_view code, host::CptRecord& cpt) {
  // A blank code asks for the first concept in written order; that statement has no parameter,
  // hence the conditional bind.
  const bool first = host::rtrim(code).empty();
  const auto q = db_->prepare(first ? std::string("SELECT CONCEPTO, NOMBRE FROM CPT ORDER BY ") +
                                          db_->dialect().writtenOrder() + " LIMIT 1"
                                    : std::string("SELECT CONCEPTO, NOMBRE FROM CPT WHERE CONCEPTO = ?1"));
  q->reset();
  if (!first) q->bindTrimmed(1, code);
  if (!q->next()) return false;
  cpt.CONCEPTO = std::string(host::rtrim(q->text(0)));
  cpt.NOMBRE = std::string(host::rtrim(q->text(1)));
  return true;
}

void ServerPayrollData::loadSystemValues(host::VsyRecord& vsy) { vsy = readSystemValues(*db_); }

// ---- The run's frame.

void ServerPayrollData::beginRun() {
  if (locked_) return;
  lockRunForSession(*db_, lockWait_);
  locked_ = true;
  try {
    // The writer opens under the lock already held. If it or the trace mark fails, writer and lock
    // are undone in reverse order, so that a later beginRun starts afresh.
    writer_ = std::make_unique<PgBatchWriter>(uri_, 0);
    recorder_->markTraceStart();
  } catch (const Error&) {
    writer_.reset();
    unlockRunForSession(*db_);
    locked_ = false;
    throw;
  }
}

// ---- The run's record.

void ServerPayrollData::describeRun(RunDescription description) { recorder_->describe(std::move(description)); }
bool ServerPayrollData::draft() const { return recorder_->draft(); }
int64_t ServerPayrollData::runNumber() const { return recorder_->number(); }

void ServerPayrollData::recordFailed(const std::string& why) {
  ++failedWrites_;
  failures_.add(why);
}

std::string ServerPayrollData::runInputs(std::string_view code, std::string_view year, std::string_view clase,
                                         const host::PrfRecord& prf, const host::VsyRecord& vsy) {
  // What PayrollTables::fingerprint gives on a file, from this run's reads.
  const Parameters& parameters = parametersOf(code);
  conceptsOf(std::string());  // reads the groupings when not read yet
  const double uvt = LEERESSO_P("UVT", year);
  const RunTables t = runTablesOf(code, parameters, groupings_, year, uvt, clase, taxTable(clase));
  Fingerprint f;
  f.policy(prf, vsy);
  f.runTables(t);
  return f.hex();
}

void ServerPayrollData::employeeOutcome(const host::EmployeeOutcome& outcome, std::string_view code,
                                        std::string_view year, std::string_view clase, const host::PrfRecord& prf,
                                        const host::VsyRecord& vsy) {
  ResultRowBuilder& employee = recorder_->employee();
  // Nothing is recorded without a run number, a fetched employee still open and a writer to carry
  // the row.
  if (!recorder_->number() || !employee.active() || !inEmployee_ || !writer_) return;
  // Made at the first recorded outcome and used for the rest, so the concept, year, class and
  // policy must stay the same through the run.
  if (runDigest_.empty()) runDigest_ = runInputs(code, year, clase, prf, vsy);
  const EmployeeMovements* movements = nullptr;
  // Movements are read here only when the outcome rests on them; loadMovements returns at once if
  // the calculation has read them already.
  if (dependsOnMovements(outcome)) {
    loadMovements(code_);
    movements = &movements_;
  }
  employee.told(outcome, runDigest_, movements);
  writer_->addResult(std::move(*employee.row()));
  employee.row().reset();
}

void ServerPayrollData::finishRecording(bool ended) {
  if (!recorder_->described()) return;
  // Puts the last employee's work into the writer before it is flushed.
  closeEmployee();
  if (!writer_) return;
  try {
    writer_->flush();
    takeBatchProblems(writer_->takeProblems());
    // A server no longer reached keeps the run "en curso": the next run
    // marks it stopped.
    if (writer_->lost() || PQstatus(db_->connection().raw()) != CONNECTION_OK) return;
    // Missing rows are added after the flush and its problems are in, and the run is marked
    // finished only after the writer has sent its last row.
    recorder_->addMissingRows(*writer_, ended);
    takeBatchProblems(writer_->finish());
    if (writer_->lost()) return;
    recorder_->finish(ended);
  } catch (const Error& e) {
    recordFailed(e.what());
  }
}

const SummaryTally* ServerPayrollData::runTally() const { return recorder_->tally(); }

void ServerPayrollData::readRecord(const std::function<void(SqlSession&)>& read) { read(*db_); }

void ServerPayrollData::keepCompleteWork() {
  // The current employee's work is not complete: it goes.
  if (inEmployee_ && writer_) writer_->drop();
  inEmployee_ = false;
}

void ServerPayrollData::finishRun() {
  // The order matters: the last employee is kept or dropped, the writer then sends what it holds,
  // and the lock goes last, so that no other run starts while rows are still being written.
  closeEmployee();
  if (writer_) {
    takeBatchProblems(writer_->finish());
    writer_.reset();
  }
  stream_.reset();
  if (locked_) {
    // Cleared before the unlocking, so that an exception from it cannot lead the destructor to
    // unlock twice.
    locked_ = false;
    try {
      unlockRunForSession(*db_);
    } catch (const ServerError&) {
      // A session that is gone took its lock with it.
    }
  }
}

void ServerPayrollData::closeEmployee() {
  if (!inEmployee_) return;
  inEmployee_ = false;
  if (!writer_) return;
  // An employee whose reads failed is left untouched.
  if (employeeReadFailed_) {
    writer_->drop();
  } else {
    writer_->keep();
  }
  takeBatchProblems(writer_->takeProblems());
}

void ServerPayrollData::takeBatchProblems(const std::vector<PgBatchProblem>& batchProblems) {
  for (const PgBatchProblem& p : batchProblems) {
    // A problem naming three employees counts three failed writes, and one naming none counts as
    // one. A problem whose fate is Posted adds its text but no count.
    if (p.fate != PgBatchProblem::Fate::Posted) {
      const int64_t employees = std::max<int64_t>(1, static_cast<int64_t>(p.employees.size()));
      failedWrites_ += employees;
      if (p.kind == PgBatchProblem::Kind::NotAvailable) failedUpdates_ += employees;
    }
    failures_.add(p.employees.empty() ? p.why : texts::serverEmployeesNotStored(p.employees, p.why));
  }
}

void ServerPayrollData::readFailed(const std::string& what, const std::string& why) {
  ++failedReads_;
  failures_.add(texts::serverReadFailed(what, why));
  // From here closeEmployee drops this employee's writes, since they may rest on a value that was
  // not read.
  if (inEmployee_) employeeReadFailed_ = true;
  // A broken connection ends the walk: nextEmployee gives no one more once lost_ is set.
  if (PQstatus(db_->connection().raw()) != CONNECTION_OK) lost_ = true;
}

// ---- Host data library.

host::Status ServerPayrollData::selectEmployees(std::string_view sql) {
  // The employee before is closed while its state still stands; then what is tied to positions of
  // the old selection goes, as the new one counts from 0 again.
  closeEmployee();
  stream_.reset();
  movementsLoaded_ = false;
  rows_ = ServerRows();
  next_ = position_ = 0;
  piece_ = Piece();
  ServerSelection selection = selectWithQueryOnServer(uri_, sql, selectionLimit_, problems_);
  if (selection.end != ServerSelectionEnd::Selected) return selection.status;
  rows_ = std::move(selection.employees);
  // Recording starts with a selection, as on a file.
  if (selection.status.ok() && recorder_->described() && writer_) {
    try {
      recorder_->start(*writer_);
    } catch (const Error& e) {
      // The run goes on unrecorded; the end of the run says so.
      recordFailed(e.what());
      recorder_->stop();
    }
    std::vector<std::string> codes;
    codes.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) codes.emplace_back(rows_.code(i));
    recorder_->selected(std::move(codes));
  }
  // One employee's movements are read when asked for, as on a file.
  if (rows_.size() > 1) {
    // Skipped rows are included, because loadMovements asks the stream by position_, which counts
    // them too.
    std::vector<std::string> codes;
    codes.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) codes.emplace_back(rows_.code(i));
    try {
      stream_ = PgMovementStream::start(uri_, std::move(codes));
    } catch (const Error& e) {
      // Counted as a failed read, but the run goes on: with no stream, loadMovements reads each
      // employee by a statement.
      readFailed("MOVIMIENTOS", e.what());
    }
  }
  return selection.status;
}

bool ServerPayrollData::nextEmployee(host::EmpRecord& emp) {
  // The employee before is finished by asking for the next, so the caller has no closing call of
  // its own.
  closeEmployee();
  if (writer_ && writer_->lost()) lost_ = true;
  while (!lost_ && next_ < rows_.size()) {
    position_ = next_++;
    if (const std::optional<ServerSkip> skip = rows_.skip(position_)) {
      if (recorder_->number() && writer_)
        writer_->addResult(skippedRow(
            position_, rows_.code(position_),
            *skip == ServerSkip::RepeatedCode ? SelectionSkip::DuplicateCode : SelectionSkip::CodeTooLong, {}));
      continue;
    }
    rows_.read(position_, emp);
    if (recorder_->number()) recorder_->employee().fetched(position_, emp);
    code_.assign(rows_.code(position_));
    // With 256 a piece, positions 0 to 255 share one read and position 256 starts the next; a
    // piece begins at the first position that needs it, so skipped rows can shift its start.
    if (position_ < piece_.first || position_ >= piece_.end) readPiece();
    // The flags must be fresh before the caller reads anything: an old failure mark would drop
    // this employee's writes, and an old movementsLoaded_ could pass over a read.
    inEmployee_ = true;
    employeeReadFailed_ = false;
    movementsLoaded_ = false;
    if (writer_) writer_->beginEmployee(code_);
    return true;
  }
  return false;
}

void ServerPayrollData::readPiece() {
  piece_ = Piece();
  piece_.first = position_;
  piece_.end = std::min(rows_.size(), position_ + kPieceEmployees);
  ArrayText codes;
  std::unordered_set<std::string> read;
  for (size_t i = piece_.first; i < piece_.end; ++i)
    if (!rows_.skip(i) && read.emplace(rows_.code(i)).second) codes.add(rows_.code(i));
  const std::string bound = std::move(codes).done();
  try {
    pieceVariables_->reset().bind(1, std::string_view(bound));
    while (pieceVariables_->next())
      piece_.workVariables.emplace(variableKey(pieceVariables_->text(0), std::to_string(pieceVariables_->integer(1))),
                                   realColumn(*pieceVariables_, 2));
    pieceEmv_->reset().bind(1, std::string_view(bound));
    while (pieceEmv_->next())
      piece_.employeeVariables.emplace(variableKey(pieceEmv_->text(0), pieceEmv_->text(1)),
                                       EmvRow{std::string(pieceEmv_->text(0)), std::string(pieceEmv_->text(1)),
                                              std::string(pieceEmv_->text(2)), std::string(pieceEmv_->text(3))});
    // Set only after both reads ended. A code in piece_.codes without an entry then means the row
    // does not exist, and the server is not asked; after a failure this assignment is not reached,
    // so single reads take over.
    piece_.codes = std::move(read);
  } catch (const Error&) {
    // Each variable is then read by itself, and a failure met there.
    piece_.workVariables.clear();
    piece_.employeeVariables.clear();
  }
}

host::Status ServerPayrollData::notAvailable(const host::EmpRecord& emp, const std::string& why) {
  ++failedUpdates_;
  ++failedWrites_;
  failures_.add(texts::writeRefused(emp.EMPLEADO.trimmed(), why));
  host::Status s;
  s.code = kRecordNotAvailable;
  s.text = why;
  s.file = "EMP";
  return s;
}

host::Status ServerPayrollData::updateEmployee(const host::EmpRecord& emp) {
  host::Status s = writeEmployee(emp);
  recorder_->employee().employeeRowWritten(emp, s);
  return s;
}

host::Status ServerPayrollData::writeEmployee(const host::EmpRecord& emp) {
  // Only the employee nextEmployee gave last can be written, since the writer's open work belongs
  // to that code.
  if (!inEmployee_ || host::rtrim(emp.EMPLEADO.full()) != code_) return notAvailable(emp, texts::recordNotAvailable());
  // A percentage that could not be read back is not written.
  if (!std::isfinite(emp.PORC_RETENCION)) return notAvailable(emp, texts::percentageNotFinite());
  if (std::fabs(emp.PORC_RETENCION) >= kLargestMagnitude) return notAvailable(emp, texts::percentageTooLarge());
  // Tested after the checks, so that a draft meets the same refusals as a real run but sends
  // nothing.
  if (draft()) return {};
  if (!writer_) return failed("EMP", texts::recordNotAvailable());
  // Waits in the writer until closeEmployee decides; an OK here does not yet mean the server has
  // the row, and later trouble comes through takeBatchProblems.
  writer_->updateEmployee(emp.PORC_RETENCION, host::rtrim(emp.Procedimto.full()));
  return {};
}

host::Status ServerPayrollData::selectPolicy(std::string_view sql) {
  policyRows_.clear();
  nextPolicyRow_ = 0;
  // On a connection of its own, read-only and within the selection's time
  // limit: nothing the query does reaches the run's session or its lock.
  try {
    PgConnection c(uri_, runApplicationName());
    c.exec("START TRANSACTION READ ONLY");
    // LOCAL binds the limit to this transaction. PostgreSQL reads a bare number as milliseconds,
    // so selectionLimit_ has to count in them.
    c.exec("SET LOCAL statement_timeout = " + std::to_string(selectionLimit_.count()));
    const PgResult r = c.exec(std::string(sql), {});
    // The names are lower case because PostgreSQL folds unquoted ones; a column the query does not
    // give comes back below 0, and its field stays at the default or 0.
    const int clase = r.column("clase_timp"), dedObl = r.column("prc_dedobl"), rentaExn = r.column("prc_rentaexn"),
              exn = r.column("prc_exn"), salud = r.column("var_salud"), vivienda = r.column("var_vivienda");
    auto number = [&](int row, int column) {
      return column < 0 || r.isNull(row, column) ? 0.0 : policyNumber(r.value(row, column));
    };
    // Takes whole numbers from 0 to 255: 12 stays 12, while 256, -1 and 3.5 become 0. Casting a
    // value outside the range would be undefined.
    auto byte = [&](int row, int column) -> uint8_t {
      const double v = number(row, column);
      return v >= 0 && v <= 255 && v == std::floor(v) ? static_cast<uint8_t>(v) : 0;
    };
    for (int row = 0; row < r.rows(); ++row) {
      host::PrfRecord prf;
      if (clase >= 0) prf.Clase_TImp = r.value(row, clase);
      prf.Prc_DedObl = number(row, dedObl);
      prf.Prc_RentaExn = number(row, rentaExn);
      prf.Prc_Exn = number(row, exn);
      prf.VAR_SALUD = byte(row, salud);
      prf.VAR_VIVIENDA = byte(row, vivienda);
      policyRows_.push_back(prf);
    }
    c.exec("ROLLBACK");
  } catch (const Error& e) {
    policyRows_.clear();
    return failed("PRF", texts::serverPolicyFailed(e.what()));
  }
  return {};
}

bool ServerPayrollData::nextPolicy(host::PrfRecord& prf) {
  if (nextPolicyRow_ >= policyRows_.size()) return false;
  prf = policyRows_[nextPolicyRow_++];
  return true;
}

host::Status ServerPayrollData::getEmployeeVariable(host::EmvRecord& emv) {
  host::Status s = readEmployeeVariable(emv);
  recorder_->employee().employeeVariableFound(emv, s.ok());
  return s;
}

host::Status ServerPayrollData::readEmployeeVariable(host::EmvRecord& emv) {
  // Three sources in order of freshness: what this run wrote and the writer still holds, the piece
  // read ahead, and last the server. Asking the server first could miss a write not yet sent.
  if (writer_) {
    if (const std::optional<PgVariable> held = writer_->heldVariable(emv.EMPLEADO.full(), emv.VARIABLE.full())) {
      emv.VALOR = held->VALOR;
      emv.CENTRO_COSTO = held->CENTRO_COSTO;
      return {};
    }
  }
  if (piece_.codes.count(std::string(host::rtrim(emv.EMPLEADO.full())))) {
    const auto it = piece_.employeeVariables.find(variableKey(emv.EMPLEADO.full(), emv.VARIABLE.full()));
    if (it == piece_.employeeVariables.end()) return notFound("EMV");
    emv.EMPLEADO = it->second.EMPLEADO;
    emv.VARIABLE = it->second.VARIABLE;
    emv.VALOR = it->second.VALOR;
    emv.CENTRO_COSTO = it->second.CENTRO_COSTO;
    return {};
  }
  try {
    emvGet_->reset().bindTrimmed(1, emv.EMPLEADO.full()).bindTrimmed(2, emv.VARIABLE.full());
    if (!emvGet_->next()) return notFound("EMV");
    emv.EMPLEADO = emvGet_->text(0);
    emv.VARIABLE = emvGet_->text(1);
    emv.VALOR = emvGet_->text(2);
    emv.CENTRO_COSTO = emvGet_->text(3);
    return {};
  } catch (const Error& e) {
    readFailed(texts::rowsOf("EMV", emv.EMPLEADO.str() + " " + emv.VARIABLE.str()), e.what());
    return failed("EMV", e.what());
  }
}

// The batch's write is an upsert: the procedure adds a variable after a
// read that found none and puts one after a read that found it.
host::Status ServerPayrollData::addEmployeeVariable(const host::EmvRecord& emv) { return putEmployeeVariable(emv); }

host::Status ServerPayrollData::putEmployeeVariable(const host::EmvRecord& emv) {
  // In a draft the value goes to the recorder alone; a later read still gives what the server has.
  if (draft()) {
    recorder_->employee().employeeVariableWritten(emv);
    return {};
  }
  if (!writer_) return failed("EMV", texts::recordNotAvailable());
  recorder_->employee().employeeVariableWritten(emv);
  writer_->putVariable(host::rtrim(emv.EMPLEADO.full()), host::rtrim(emv.VARIABLE.full()),
                       host::rtrim(emv.VALOR.full()), host::rtrim(emv.CENTRO_COSTO.full()));
  // What was read ahead of this variable is the row as written now.
  if (piece_.codes.count(std::string(host::rtrim(emv.EMPLEADO.full()))))
    piece_.employeeVariables[variableKey(emv.EMPLEADO.full(), emv.VARIABLE.full())] =
        EmvRow{std::string(host::rtrim(emv.EMPLEADO.full())), std::string(host::rtrim(emv.VARIABLE.full())),
               std::string(host::rtrim(emv.VALOR.full())), std::string(host::rtrim(emv.CENTRO_COSTO.full()))};
  return {};
}

host::Status ServerPayrollData::getPayrollType(host::TnmRecord& tnm) {
  const std::string key(host::rtrim(tnm.TIPO_NOM.full()));
  // A missing type is remembered as nullopt, so it is asked for once; a failed read is not
  // remembered and is tried again.
  if (auto known = payrollTypes_.find(key); known != payrollTypes_.end()) {
    if (!known->second) return notFound("TNM");
    tnm.TIPO_NOM = known->second->first;
    tnm.NOMBRE = known->second->second;
    return {};
  }
  try {
    tnmGet_->reset().bindTrimmed(1, key);
    if (!tnmGet_->next()) {
      payrollTypes_.emplace(key, std::nullopt);
      return notFound("TNM");
    }
    payrollTypes_.emplace(key, std::make_pair(std::string(tnmGet_->text(0)), std::string(tnmGet_->text(1))));
    tnm.TIPO_NOM = tnmGet_->text(0);
    tnm.NOMBRE = tnmGet_->text(1);
    return {};
  } catch (const Error& e) {
    readFailed(texts::rowsOf("TNM", tnm.TIPO_NOM.str()), e.what());
    return failed("TNM", e.what());
  }
}

host::Status ServerPayrollData::addTraceLine(std::string_view text) {
  if (!writer_) return failed("RRU", texts::recordNotAvailable());
  writer_->addTraceLine(text);
  return {};
}

// ---- The tables read once.

const ServerPayrollData::Parameters& ServerPayrollData::parametersOf(std::string_view code) {
  // The cache loads a concept through this function. False reports a load that broke off, when
  // values may hold just part of the rows.
  return parameters_.of(code, [&](std::string_view key, Parameters& values) {
    try {
      paramsGet_->reset().bindTrimmed(1, key);
      while (paramsGet_->next()) {
        std::optional<std::string> v;
        if (!paramsGet_->isNull(1)) v = std::string(paramsGet_->text(1));
        values.emplace(std::string(host::rtrim(paramsGet_->text(0))), std::move(v));
      }
      return true;
    } catch (const Error& e) {
      readFailed(texts::conceptParameters(key), e.what());
      return false;
    }
  });
}

const std::unordered_set<std::string>* ServerPayrollData::conceptsOf(const std::string& grouping) {
  // Reads the whole table at the first call, whatever grouping is asked for; runInputs relies on
  // this when it passes an empty name.
  if (!groupingsLoaded_) {
    try {
      const auto q = db_->prepare("SELECT AGRUPACION, CONCEPTO FROM AGRUPACIONES");
      q->reset();
      while (q->next()) groupings_[std::string(host::rtrim(q->text(0)))].insert(std::string(host::rtrim(q->text(1))));
      groupingsLoaded_ = true;
    } catch (const Error& e) {
      // A half-read table must not answer. groupingsLoaded_ stays false, so the next call reads
      // again.
      groupings_.clear();
      readFailed("AGRUPACIONES", e.what());
    }
  }
  // Compared exactly: the key must already be without trailing blanks, as sum makes it; nullptr
  // means no such grouping.
  auto g = groupings_.find(grouping);
  return g == groupings_.end() ? nullptr : &g->second;
}

const std::vector<TaxTableRow>& ServerPayrollData::taxTable(std::string_view clase) {
  std::string key(host::rtrim(clase));
  if (auto it = taxTables_.find(key); it != taxTables_.end()) return it->second;
  std::vector<TaxTableRow> rows;
  try {
    SqlQuery& q = timGet_->reset().bindTrimmed(1, key);
    while (q.next()) {
      const std::string row = texts::taxTableRow(key, rows.size() + 1);
      TaxTableRow r;
      r.clase = std::string(q.text(0));
      // The NULL flag is kept beside the number, as a missing bound and a bound of 0 could
      // otherwise look alike.
      r.desdeNull = q.isNull(1);
      r.desde = realOf(problems_, realColumn(q, 1), "TIM", "DESDE", row, true);
      r.hastaNull = q.isNull(2);
      r.hasta = realOf(problems_, realColumn(q, 2), "TIM", "HASTA", row, true);
      r.var1 = realOf(problems_, realColumn(q, 3), "TIM", "VAR1", row);
      r.var2 = realOf(problems_, realColumn(q, 4), "TIM", "VAR2", row);
      r.var3 = realOf(problems_, realColumn(q, 5), "TIM", "VAR3", row);
      rows.push_back(std::move(r));
    }
  } catch (const Error& e) {
    readFailed(texts::taxTableClass(key), e.what());
    // Static, because the caller gets a reference that must outlive this call.
    static const std::vector<TaxTableRow> none;
    return none;  // read again next time
  }
  // A class without rows is stored as an empty table and not asked for again.
  return taxTables_[key] = std::move(rows);
}

// ---- Payroll function library.

std::string ServerPayrollData::VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) {
  return parameterOr(parametersOf(code), key, deflt);
}

double ServerPayrollData::LEERESSO_P(std::string_view name, std::string_view year) {
  const std::string key = yearlyValueKey(name, year);
  // Only values found are kept; a missing row gives 0 and is looked up again at the next call.
  if (auto known = yearlyValues_.find(key); known != yearlyValues_.end()) return known->second;
  try {
    essoGet_->reset().bindTrimmed(1, name).bindTrimmed(2, year);
    if (essoGet_->next()) return yearlyValues_[key] = realOf(problems_, realColumn(*essoGet_, 0), "ESSO", "VALOR", key);
  } catch (const Error& e) {
    // A value that cannot be read is missing to the program, which then
    // ends the run: said, and no success.
    readFailed(texts::rowsOf("ESSO", key), e.what());
    problems_.add(texts::yearlyValueUnread(key));
  }
  return 0;
}

double ServerPayrollData::LEERVRBTRB(const host::EmpRecord& current, uint8_t number) {
  const double value = workVariable(current, number);
  recorder_->employee().workVariableRead(number, value);
  return value;
}

double ServerPayrollData::workVariable(const host::EmpRecord& current, uint8_t number) {
  const auto key = [&] { return texts::workVariable(current.EMPLEADO.str(), number); };
  if (piece_.codes.count(std::string(host::rtrim(current.EMPLEADO.full())))) {
    // The number must become text exactly as readPiece makes it, or the key would not be found.
    const auto it = piece_.workVariables.find(variableKey(current.EMPLEADO.full(), std::to_string(number)));
    return it == piece_.workVariables.end() ? 0 : realOf(problems_, it->second, "VARIABLES", "VALOR", key());
  }
  try {
    variableGet_->reset().bindTrimmed(1, current.EMPLEADO.full()).bind(2, static_cast<int64_t>(number));
    if (variableGet_->next()) return realOf(problems_, realColumn(*variableGet_, 0), "VARIABLES", "VALOR", key());
  } catch (const Error& e) {
    readFailed(texts::rowsOf("VARIABLES", key()), e.what());
  }
  // 0 serves both a missing row and a failed read; the failed one has gone through readFailed, so
  // closeEmployee drops the work built on it.
  return 0;
}

uint8_t ServerPayrollData::O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) {
  return findTaxRow(taxTable(clase), clase, base, tim, problems_);
}

void ServerPayrollData::loadMovements(std::string_view empleado) {
  const std::string_view code = host::rtrim(empleado);
  // Both tests are needed: nextEmployee lowers movementsLoaded_, and a call for another code must
  // load that one.
  if (movementsLoaded_ && movements_.code == code) return;
  // Raised before reading, so a failure is met once: the failing branches below leave an empty
  // record under this code, and later calls return at the top.
  movementsLoaded_ = true;
  conceptGroupings_.employee();
  bool read = false;
  // The stream can answer just for the employee now open, at position_; another code goes to a
  // statement.
  if (stream_ && inEmployee_ && code == code_) {
    read = stream_->take(position_, code, movements_);
    if (!read) {
      // A refusal without a reason means that the stream did not fail but had no match at this
      // position, so the statement below reads the employee.
      if (std::string why = stream_->failure(); !why.empty()) {
        movements_ = EmployeeMovements();
        movements_.code = code;
        readFailed(texts::rowsOf("MOVIMIENTOS", code), why);
        lost_ = true;  // the movements of the rest cannot be read either
        return;
      }
    }
  }
  if (!read) {
    try {
      movements_ = readMovements(*db_, code);
    } catch (const Error& e) {
      movements_ = EmployeeMovements();
      movements_.code = code;
      readFailed(texts::rowsOf("MOVIMIENTOS", code), e.what());
      return;
    }
  }
  const std::string& of = movements_.code;
  // Reported at loading, so a problem is said once however many sums use these movements.
  if (movements_.undated > 0) problems_.add(texts::undatedMovements(of, movements_.undated));
  for (const auto& [column, bad] :
       {std::pair<const char*, const EmployeeMovements::Damaged&>{"VALOR", movements_.badValor},
        {"CANTIDAD", movements_.badCantidad}})
    if (bad.count > 0) problems_.add(texts::badMovementValues(column, of, bad.count, bad.first));
}

double ServerPayrollData::sum(std::string_view empleado, std::string_view grouping, int32_t start, int32_t end,
                              bool cantidad) {
  // Loads before the window is tested, so damaged movements are reported even when the window is
  // empty.
  loadMovements(empleado);
  if (start > end) return 0;
  const std::string key(host::rtrim(grouping));
  const std::vector<uint32_t>& members =
      conceptGroupings_.members(movements_, key, [&](const std::string& k) { return conceptsOf(k); });
  return checkedWindowSum(movements_, members, start, end, cantidad, key, problems_);
}

double ServerPayrollData::O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) {
  // The start comes as a double and is made a whole day here; false asks for amounts, where
  // O_REVAPE asks for quantities.
  return sum(empleado, grouping, host::truncateDay(start), end, false);
}

double ServerPayrollData::O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start,
                                   int32_t end) {
  return sum(current.EMPLEADO.full(), grouping, start, end, true);
}

// ---- The end of the run.

std::vector<std::string> ServerPayrollData::problems() const {
  std::vector<std::string> all;
  // What was found in the data comes first, then what the server refused or failed to do.
  problems_.appendTo(all);
  failures_.appendTo(all);
  return all;
}

}  // namespace platform
