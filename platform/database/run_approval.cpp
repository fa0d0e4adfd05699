/*
 * Approves or discards a draft run, either in a database file or on a PostgreSQL server, by the
 * same steps. findDraft settles the run, chooseApplied narrows its result rows, and the
 * fingerprint of each chosen employee is compared before the first write; then the rows are
 * written and the run is marked. One ApprovalOutcome travels through these steps, and its Applied
 * kind also serves as the signal to go on. On a file an approval sits in a savepoint inside the
 * caller's transaction; on a server inServerTransaction opens and ends the transaction.
 */
#include "platform/database/run_approval.h"

#include <cmath>
#include <sstream>

#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/database/fingerprint.h"
#include "platform/database/pg_run_lock.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_review.h"
#include "platform/database/run_tables.h"
#include "platform/database/session_records.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/database.h"
#include "platform/texts/revisar.h"
#include "platform/texts/servidor_ordenes.h"

namespace platform {
namespace {

// The draft to work on, or why there is none.
ApprovalOutcome findDraft(SqlSession& db, int64_t run) {
  ApprovalOutcome o;
  // A request for run 0 falls back to the last draft; if that is 0 as well, there is none.
  o.run = run ? run : lastDraft(db);
  if (!o.run) {
    o.kind = ApprovalOutcome::Kind::NoDraft;
    return o;
  }
  const std::optional<RunInfo> info = runInfo(db, o.run);
  if (!info) {
    o.kind = ApprovalOutcome::Kind::NoDraft;
    return o;
  }
  // Kind and state must both say draft; otherwise the pair found goes back to the caller.
  if (info->kind != result::kDraft || info->state != result::kDraft) {
    o.kind = ApprovalOutcome::Kind::NotADraft;
    o.runKind = info->kind;
    o.runState = info->state;
    return o;
  }
  // Applied means only "found, go on" here: nothing has been written yet.
  o.kind = ApprovalOutcome::Kind::Applied;
  return o;
}

// Empty items are passed over, so "3,,12," gives 3 and 12 and an empty list gives none; std::stoi
// throws on an item that does not start with a number.
std::vector<int> numbersOf(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(std::stoi(item));
  return out;
}

// The employees of the draft's `rows` whose record or variable the run would
// have written, as chosen by --solo and --excepto; false, with the codes
// named, when a chosen code is not in the run.
bool chooseApplied(std::vector<ResultInfo> rows, const ApprovalRequest& request, ApprovalOutcome& o,
                   std::vector<ResultInfo>& apply) {
  // Row codes are trimmed before comparing, so the codes in the request must come without trailing
  // blanks.
  std::set<std::string> inRun;
  for (const ResultInfo& r : rows) inRun.insert(std::string(host::rtrim(r.code)));
  // Both sets are checked in full before a row is chosen, so the outcome names each unknown code
  // and not just the first.
  for (const std::set<std::string>* asked : {&request.only, &request.except})
    for (const std::string& c : *asked)
      if (!inRun.count(c)) o.codes.push_back(c);
  if (!o.codes.empty()) {
    o.kind = ApprovalOutcome::Kind::UnknownCodes;
    return false;
  }
  for (ResultInfo& r : rows) {
    const std::string code(host::rtrim(r.code));
    if (!request.only.empty() && !request.only.count(code)) continue;
    // An exclusion wins over an inclusion: with only = {A, B} and except = {B}, A alone remains.
    if (request.except.count(code)) continue;
    // A row with neither an employee update nor a variable has nothing to write, so it is not
    // fingerprinted and does not count as applied.
    if (!r.update && !r.varAfter) continue;
    apply.push_back(std::move(r));
  }
  return true;
}

// Marks the run approved by `user` now, with the number of employees it applied.
void markApproved(SqlSession& db, int64_t run, const std::string& user, int64_t applied) {
  // The statement does not look at the run's state, so callers must have passed findDraft first.
  // The temporary timestamp lives until the query call returns, which is as long as its view is
  // needed.
  db.query(
      "UPDATE CORRIDAS SET ESTADO = ?2, APROBO = ?3, APROBADA = ?4, APLICADOS = ?5 WHERE NUMERO = ?1",
      {run, std::string_view(result::kApproved), std::string_view(user), std::string_view(localTimestamp()), applied});
}

void markDiscarded(SqlSession& db, int64_t run) {
  db.query("UPDATE CORRIDAS SET ESTADO = ?2 WHERE NUMERO = ?1", {run, std::string_view(result::kDiscarded)});
}

// The run's inputs as the run added them to each fingerprint.
std::string runDigest(ApprovalParts& p, const RunInfo& run) {
  host::PrfRecord prf;
  if (p.records.selectPolicy("SELECT * FROM PRF").ok()) (void)p.records.nextPolicy(prf);
  host::VsyRecord vsy;
  p.records.loadSystemValues(vsy);
  Fingerprint f;
  f.policy(prf, vsy);
  // The policy's own class stands in when the run has none recorded. The server overload of
  // approveDraft makes the same choice, and the two must stay alike.
  p.tables.fingerprint(f, run.concepto, run.ano, run.claseTim.empty() ? prf.Clase_TImp.full() : run.claseTim);
  return f.hex();
}

}  // namespace

// Works in two passes over the chosen rows: the first only compares fingerprints, the second
// writes. Returns before the savepoint leave nothing to undo.
ApprovalOutcome approveDraft(ApprovalParts p, const ApprovalRequest& request) {
  SqliteSession session(p.db);
  ApprovalOutcome o = findDraft(session, request.run);
  if (o.kind != ApprovalOutcome::Kind::Applied) return o;
  const RunInfo run = *runInfo(session, o.run);

  std::vector<ResultInfo> rows = runResults(session, o.run);
  std::vector<ResultInfo> apply;
  if (!chooseApplied(std::move(rows), request, o, apply)) return o;

  // These inputs are common to the whole run, so they are digested once and the text goes into
  // each employee's fingerprint.
  const std::string digest = runDigest(p, run);
  host::EmpRecord emp;
  // The loop does not stop at the first mismatch, so that a Blocked outcome lists each employee
  // concerned.
  for (const ResultInfo& r : apply) {
    const bool found = p.selection.find(r.code, emp);
    std::vector<std::pair<int, double>> variables;
    if (found)
      for (int n : numbersOf(r.varsRead)) variables.emplace_back(n, p.tables.LEERVRBTRB(emp, static_cast<uint8_t>(n)));
    Fingerprint f;
    // The parts and their order must match those in sameFingerprint and in the run itself; a
    // change in one place alone would make unchanged employees look changed.
    f.text(digest).employee(emp).workVariables(variables).whole(1).movements(p.movements.movementsOf(r.code));
    // An employee that can no longer be found counts as changed.
    if (!found || f.hex() != r.fingerprint) o.codes.push_back(std::string(host::rtrim(r.code)));
  }
  if (!o.codes.empty()) {
    o.kind = ApprovalOutcome::Kind::Blocked;
    return o;
  }

  // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE has to follow; the
  // caller's transaction goes on. If the savepoint was never made, both have nothing to act on and
  // their status is ignored.
  auto failed = [&](std::string why) {
    (void)p.db.exec("ROLLBACK TO srfsm_aprobacion; RELEASE srfsm_aprobacion");
    o.kind = ApprovalOutcome::Kind::Failed;
    o.failure = std::move(why);
    return o;
  };
  if (host::Status s = p.db.exec("SAVEPOINT srfsm_aprobacion"); !s.ok())
    return failed(texts::approvalWriteFailed("", "CORRIDAS", s.text));
  for (const ResultInfo& r : apply) {
    // As the run writes them: the variable first, then the employee row.
    if (r.varAfter) {
      host::EmvRecord emv;
      emv.EMPLEADO = r.code;
      emv.VARIABLE = r.variable;
      // A variable already there keeps the cost centre it was read with and only gets a new value;
      // the run's varCc is used just for an added one.
      if (p.records.getEmployeeVariable(emv).ok()) {
        emv.VALOR = *r.varAfter;
        if (host::Status s = p.records.putEmployeeVariable(emv); !s.ok())
          return failed(texts::approvalWriteFailed(r.code, "EMV", s.text));
      } else {
        // Starts again from a blank record, so that nothing from the unsuccessful read reaches the
        // insert.
        emv = host::EmvRecord{};
        emv.EMPLEADO = r.code;
        emv.VARIABLE = r.variable;
        emv.CENTRO_COSTO = r.varCc;
        emv.VALOR = *r.varAfter;
        if (host::Status s = p.records.addEmployeeVariable(emv); !s.ok())
          return failed(texts::approvalWriteFailed(r.code, "EMV", s.text));
      }
      ++o.variables;
    }
    if (r.update) {
      // emp still holds an employee from the comparing pass or an earlier turn, so it is read
      // again before two of its fields are changed.
      if (!p.selection.find(r.code, emp))
        return failed(texts::approvalWriteFailed(r.code, "EMP", "Registro no disponible"));
      emp.PORC_RETENCION = r.pctAfter.value_or(0);
      emp.Procedimto = r.procAfter;
      if (host::Status s = p.selection.update(emp); !s.ok())
        return failed(texts::approvalWriteFailed(r.code, "EMP", s.text));
      ++o.employees;
    }
  }
  try {
    // Marked inside the savepoint, so the state and the rows stand or fall together. The size
    // counts employees, not writes: one with both a variable and a row adds 1 here, but 1 to each
    // of the outcome's two counters.
    markApproved(session, o.run, request.user, static_cast<int64_t>(apply.size()));
  } catch (const Error& e) {
    return failed(texts::approvalWriteFailed("", "CORRIDAS", e.what()));
  }
  if (host::Status s = p.db.exec("RELEASE srfsm_aprobacion"); !s.ok())
    return failed(texts::approvalWriteFailed("", "CORRIDAS", s.text));
  o.kind = ApprovalOutcome::Kind::Applied;
  return o;
}

// A single statement writes here, so no savepoint is used; an Error it throws goes on to the
// caller.
ApprovalOutcome discardDraft(Connection& db, int64_t run) {
  SqliteSession session(db);
  ApprovalOutcome o = findDraft(session, run);
  if (o.kind != ApprovalOutcome::Kind::Applied) return o;
  markDiscarded(session, o.run);
  return o;
}

// ---- On a server: the same steps through the command's toolkit, in one
// serializable transaction that holds the run lock. Serializable: should
// another session change a row the approval read (a movement, an employee)
// before it commits, the server refuses the commit, and nothing is written.

namespace {

// The server's refusal of a transaction that met another's writes.
constexpr const char* kSerializationFailure = "40001";

// The fingerprint of employee `r` from the server's rows, as the run made it.
bool sameFingerprint(SqlSession& db, const std::string& digest, const ResultInfo& r) {
  host::EmpRecord emp;
  // A missing employee is reported as a mismatch, as on a file.
  if (!readEmployee(db, r.code, emp)) return false;
  std::vector<std::pair<int, double>> variables;
  for (int n : numbersOf(r.varsRead)) variables.emplace_back(n, readWorkVariable(db, emp, n));
  Fingerprint f;
  f.text(digest).employee(emp).workVariables(variables).whole(1).movements(readMovements(db, r.code));
  return f.hex() == r.fingerprint;
}

// Writes employee `r`'s variable and row as the run writes them: the
// variable first (updated when it is there, else added), then the row.
void writeApproved(SqlSession& db, const ResultInfo& r, ApprovalOutcome& o) {
  if (r.varAfter) {
    host::EmvRecord emv;
    emv.EMPLEADO = r.code;
    emv.VARIABLE = r.variable;
    const auto get = db.prepare("SELECT CENTRO_COSTO FROM EMV WHERE EMPLEADO = ?1 AND VARIABLE = ?2");
    get->reset().bindTrimmed(1, emv.EMPLEADO.full()).bindTrimmed(2, emv.VARIABLE.full());
    const bool there = get->next();
    // An existing row's cost centre is bound back unchanged, because the update sets that column
    // too.
    emv.CENTRO_COSTO = there ? get->text(0) : std::string_view(r.varCc);
    emv.VALOR = *r.varAfter;
    const auto put =
        db.prepare(there ? "UPDATE EMV SET VALOR = ?3, CENTRO_COSTO = ?4 WHERE EMPLEADO = ?1 AND VARIABLE = ?2"
                         : "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) VALUES (?1, ?2, ?3, ?4)");
    // Both statements number their parameters alike, so one set of bindings serves the update and
    // the insert.
    put->reset()
        .bindTrimmed(1, emv.EMPLEADO.full())
        .bindTrimmed(2, emv.VARIABLE.full())
        .bindTrimmed(3, emv.VALOR.full())
        .bindTrimmed(4, emv.CENTRO_COSTO.full());
    try {
      put->run();
    } catch (const Error& e) {
      throw Error(texts::approvalWriteFailed(r.code, "EMV", e.what()));
    }
    ++o.variables;
  }
  if (!r.update) return;
  host::EmpRecord emp;
  emp.Procedimto = r.procAfter;
  const double pct = r.pctAfter.value_or(0);
  // Must precede the size check: a NaN compares false with everything and would pass it. A missing
  // percentage has already become 0.
  if (!std::isfinite(pct)) throw Error(texts::approvalWriteFailed(r.code, "EMP", texts::percentageNotFinite()));
  if (std::fabs(pct) >= kLargestMagnitude)
    throw Error(texts::approvalWriteFailed(r.code, "EMP", texts::percentageTooLarge()));
  const auto update = db.prepare("UPDATE EMP SET PORC_RETENCION = ?1, Procedimto = ?2 WHERE EMPLEADO = ?3");
  update->reset().bind(1, pct).bindTrimmed(2, emp.Procedimto.full()).bindTrimmed(3, r.code);
  int64_t changed = 0;
  try {
    changed = update->run();
  } catch (const Error& e) {
    throw Error(texts::approvalWriteFailed(r.code, "EMP", e.what()));
  }
  // Zero changed rows means the employee is not there; throwing makes inServerTransaction roll
  // back the writes already made for others.
  if (changed != 1) throw Error(texts::approvalWriteFailed(r.code, "EMP", texts::recordNotAvailable()));
  ++o.employees;
}

// Runs `step` in a serializable transaction holding the run lock; commits
// when it returns Applied, else ends the transaction writing nothing. A
// failure is Failed, with its text.
template <typename Step>
ApprovalOutcome inServerTransaction(PgSession& db, std::chrono::milliseconds wait, Step step) {
  auto rollback = [&] {
    try {
      db.exec("ROLLBACK");
    } catch (const Error&) {
      // The transaction ends with the connection.
    }
  };
  db.exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
  try {
    lockRunForTransaction(db, wait);
  } catch (const Error&) {
    rollback();
    throw;  // as on a file: the command is refused
  }
  ApprovalOutcome o;
  try {
    o = step();
    // COMMIT stays inside the try because a serializable transaction can still be refused at that
    // point. Outcomes such as Blocked keep their kind after the rollback.
    db.exec(o.kind == ApprovalOutcome::Kind::Applied ? "COMMIT" : "ROLLBACK");
    return o;
  } catch (const ServerError& e) {
    o.failure = e.sqlState == kSerializationFailure ? texts::approvalMetOtherWrites(e.what()) : e.what();
  } catch (const Error& e) {
    o.failure = e.what();
  }
  rollback();
  // Needed after a refused COMMIT, when the kind still says Applied.
  o.kind = ApprovalOutcome::Kind::Failed;
  return o;
}

}  // namespace

// Needs no savepoint: writeApproved and markApproved throw on failure, and inServerTransaction
// turns that into a rollback and a Failed outcome.
ApprovalOutcome approveDraft(PgSession& db, const ApprovalRequest& request, std::chrono::milliseconds wait) {
  return inServerTransaction(db, wait, [&] {
    ApprovalOutcome o = findDraft(db, request.run);
    if (o.kind != ApprovalOutcome::Kind::Applied) return o;
    const RunInfo run = *runInfo(db, o.run);
    std::vector<ResultInfo> apply;
    if (!chooseApplied(runResults(db, o.run), request, o, apply)) return o;
    const host::PrfRecord prf = readPolicyRecord(db);
    Fingerprint digest;
    digest.policy(prf, readSystemValues(db));
    digest.runTables(
        readRunTables(db, run.concepto, run.ano, run.claseTim.empty() ? prf.Clase_TImp.full() : run.claseTim));
    const std::string inputs = digest.hex();
    // All comparisons finish before the first write, so they read the rows as they were before
    // this approval.
    for (const ResultInfo& r : apply)
      if (!sameFingerprint(db, inputs, r)) o.codes.push_back(std::string(host::rtrim(r.code)));
    if (!o.codes.empty()) {
      o.kind = ApprovalOutcome::Kind::Blocked;
      return o;
    }
    for (const ResultInfo& r : apply) writeApproved(db, r, o);
    markApproved(db, o.run, request.user, static_cast<int64_t>(apply.size()));
    o.kind = ApprovalOutcome::Kind::Applied;
    return o;
  });
}

ApprovalOutcome discardDraft(PgSession& db, int64_t run, std::chrono::milliseconds wait) {
  return inServerTransaction(db, wait, [&] {
    ApprovalOutcome o = findDraft(db, run);
    // With any other kind nothing is marked, and inServerTransaction rolls back.
    if (o.kind == ApprovalOutcome::Kind::Applied) markDiscarded(db, o.run);
    return o;
  });
}

}  // namespace platform
