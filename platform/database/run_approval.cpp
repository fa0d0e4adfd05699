#include "platform/database/run_approval.h"

#include <sstream>

#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/database/fingerprint.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_review.h"
#include "platform/database/run_tables.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/revisar.h"

namespace platform {
namespace {

// The draft to work on, or why there is none.
ApprovalOutcome findDraft(SqlSession& db, int64_t run) {
  ApprovalOutcome o;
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
  if (info->kind != result::kDraft || info->state != result::kDraft) {
    o.kind = ApprovalOutcome::Kind::NotADraft;
    o.runKind = info->kind;
    o.runState = info->state;
    return o;
  }
  o.kind = ApprovalOutcome::Kind::Applied;
  return o;
}

std::vector<int> numbersOf(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(std::stoi(item));
  return out;
}

// The run's inputs as the run added them to each fingerprint.
std::string runDigest(ApprovalParts& p, const RunInfo& run) {
  host::PrfRecord prf;
  if (p.records.selectPolicy("SELECT * FROM PRF").ok()) (void)p.records.nextPolicy(prf);
  host::VsyRecord vsy;
  p.records.loadSystemValues(vsy);
  Fingerprint f;
  f.policy(prf, vsy);
  p.tables.fingerprint(f, run.concepto, run.ano, run.claseTim.empty() ? prf.Clase_TImp.full() : run.claseTim);
  return f.hex();
}

}  // namespace

ApprovalOutcome approveDraft(ApprovalParts p, const ApprovalRequest& request) {
  SqliteSession session(p.db);
  ApprovalOutcome o = findDraft(session, request.run);
  if (o.kind != ApprovalOutcome::Kind::Applied) return o;
  const RunInfo run = *runInfo(session, o.run);

  std::vector<ResultInfo> rows = runResults(session, o.run);
  std::set<std::string> inRun;
  for (const ResultInfo& r : rows) inRun.insert(std::string(host::rtrim(r.code)));
  for (const std::set<std::string>* asked : {&request.only, &request.except})
    for (const std::string& c : *asked)
      if (!inRun.count(c)) o.codes.push_back(c);
  if (!o.codes.empty()) {
    o.kind = ApprovalOutcome::Kind::UnknownCodes;
    return o;
  }

  // What the approval writes: the employees whose record or variable the
  // run would have written, as chosen.
  std::vector<ResultInfo> apply;
  for (ResultInfo& r : rows) {
    const std::string code(host::rtrim(r.code));
    if (!request.only.empty() && !request.only.count(code)) continue;
    if (request.except.count(code)) continue;
    if (!r.update && !r.varAfter) continue;
    apply.push_back(std::move(r));
  }

  const std::string digest = runDigest(p, run);
  host::EmpRecord emp;
  for (const ResultInfo& r : apply) {
    const bool found = p.selection.find(r.code, emp);
    std::vector<std::pair<int, double>> variables;
    if (found)
      for (int n : numbersOf(r.varsRead)) variables.emplace_back(n, p.tables.LEERVRBTRB(emp, static_cast<uint8_t>(n)));
    Fingerprint f;
    f.text(digest).employee(emp).workVariables(variables).whole(1).movements(p.movements.movementsOf(r.code));
    if (!found || f.hex() != r.fingerprint) o.codes.push_back(std::string(host::rtrim(r.code)));
  }
  if (!o.codes.empty()) {
    o.kind = ApprovalOutcome::Kind::Blocked;
    return o;
  }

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
      if (p.records.getEmployeeVariable(emv).ok()) {
        emv.VALOR = *r.varAfter;
        if (host::Status s = p.records.putEmployeeVariable(emv); !s.ok())
          return failed(texts::approvalWriteFailed(r.code, "EMV", s.text));
      } else {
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
    p.db.query("UPDATE CORRIDAS SET ESTADO = ?2, APROBO = ?3, APROBADA = ?4, APLICADOS = ?5 WHERE NUMERO = ?1",
               {o.run, std::string_view(result::kApproved), std::string_view(request.user),
                std::string_view(localTimestamp()), static_cast<int64_t>(apply.size())});
  } catch (const Error& e) {
    return failed(texts::approvalWriteFailed("", "CORRIDAS", e.what()));
  }
  if (host::Status s = p.db.exec("RELEASE srfsm_aprobacion"); !s.ok())
    return failed(texts::approvalWriteFailed("", "CORRIDAS", s.text));
  o.kind = ApprovalOutcome::Kind::Applied;
  return o;
}

ApprovalOutcome discardDraft(Connection& db, int64_t run) {
  SqliteSession session(db);
  ApprovalOutcome o = findDraft(session, run);
  if (o.kind != ApprovalOutcome::Kind::Applied) return o;
  db.query("UPDATE CORRIDAS SET ESTADO = ?2 WHERE NUMERO = ?1", {o.run, std::string_view(result::kDiscarded)});
  return o;
}

}  // namespace platform
