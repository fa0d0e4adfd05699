/*
 * Serves the payroll's single-record tables from statements prepared once in the constructor; the
 * policy query alone is prepared at each call, because its SQL is the caller's. A keyed read binds
 * the blank-trimmed key, steps once and copies the row into the host's record. The statements are
 * shared by all calls on the object, so each call resets the one it uses before binding. For EMV
 * and TNM a missing row is a status of its own, while a read or write that fails is also told to
 * the write frame.
 */
#include "platform/database/payroll_records.h"

#include <sqlite3.h>

#include "host/fixed_text.h"
#include "platform/database/kept_statements.h"
#include "platform/database/named_values.h"
#include "platform/database/read_only_query.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

// Host status codes for a missing record.
constexpr int32_t kRecordNotFound = 35;

// A key that names no row: the host's "record not found".
host::Status notFound(const char* file) {
  host::Status st;
  st.code = kRecordNotFound;
  st.text = texts::recordNotFound();
  st.file = file;
  return st;
}

// Binds the four fields of an employee variable, in the order of both writes.
Statement& bindVariable(Statement& s, const host::EmvRecord& emv) {
  // Both writes number their parameters alike, ?1 and ?2 for the key and ?3 and ?4 for the values,
  // so one binding serves the INSERT and the UPDATE.
  return s.reset()
      .bindTrimmed(1, emv.EMPLEADO.full())
      .bindTrimmed(2, emv.VARIABLE.full())
      .bindTrimmed(3, emv.VALOR.full())
      .bindTrimmed(4, emv.CENTRO_COSTO.full());
}

// "EMPLEADO VARIABLE" of an employee variable, as messages name it.
std::string variableKey(const host::EmvRecord& emv) {
  return std::string(emv.EMPLEADO.trimmed()) + " " + emv.VARIABLE.str();
}

}  // namespace

PayrollRecords::PayrollRecords(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame)
    : db_(db), problems_(problems), frame_(frame) {
  // ORDER BY rowid fixes which row is the first of CPT and VSY; without it SQLite may return
  // whichever row its plan reaches first.
  prepareKept(
      db, path,
      {{cptByCode_, "SELECT CONCEPTO, NOMBRE FROM CPT WHERE CONCEPTO = ?1"},
       {cptFirst_, "SELECT CONCEPTO, NOMBRE FROM CPT ORDER BY rowid LIMIT 1"},
       {vsyFirst_,
        "SELECT SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, "
        "PORC_MAXIMO FROM VSY ORDER BY rowid LIMIT 1"},
       {emvGet_, "SELECT EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO FROM EMV WHERE EMPLEADO = ?1 AND VARIABLE = ?2"},
       {emvAdd_, "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) VALUES (?1, ?2, ?3, ?4)"},
       {emvPut_, "UPDATE EMV SET VALOR = ?3, CENTRO_COSTO = ?4 WHERE EMPLEADO = ?1 AND VARIABLE = ?2"},
       {tnmGet_, "SELECT TIPO_NOM, NOMBRE FROM TNM WHERE TIPO_NOM = ?1"}});
}

bool PayrollRecords::selectConcept(std::string_view code, host::CptRecord& cpt) {
  // A code of blanks only counts as empty, so "  " takes the first concept instead of looking for
  // a blank one.
  Statement& s = host::rtrim(code).empty() ? cptFirst_ : cptByCode_;
  s.reset();
  if (&s == &cptByCode_) s.bindTrimmed(1, code);
  ResetOnExit done{s};
  if (s.step() != SQLITE_ROW) return false;
  cpt.CONCEPTO = std::string(host::rtrim(s.text(0)));
  cpt.NOMBRE = std::string(host::rtrim(s.text(1)));
  return true;
}

void PayrollRecords::loadSystemValues(host::VsyRecord& vsy) {
  // Cleared before the read, so an empty VSY leaves zeros and not the values of an earlier load.
  vsy = host::VsyRecord{};
  Statement& s = vsyFirst_;
  s.reset();
  ResetOnExit done{s};
  if (s.step() != SQLITE_ROW) return;
  vsy.SAL_MIN_CONV = realOf(problems_, s, 0, "VSY", "SAL_MIN_CONV");
  vsy.SAL_MIN_LEGA = realOf(problems_, s, 1, "VSY", "SAL_MIN_LEGA");
  vsy.SAL_MIN_EMPR = realOf(problems_, s, 2, "VSY", "SAL_MIN_EMPR");
  vsy.TIPO_SAL_INT = s.text(3);
  vsy.PRC_PRESTACIONAL = realOf(problems_, s, 4, "VSY", "PRC_PRESTACIONAL");
  vsy.TOPE_BASE = realOf(problems_, s, 5, "VSY", "TOPE_BASE");
  vsy.PORC_MAXIMO = realOf(problems_, s, 6, "VSY", "PORC_MAXIMO");
}

host::Status PayrollRecords::selectPolicy(std::string_view sql) {
  // The earlier rows go before the new SQL is checked: after a refused query nextPolicy finds
  // nothing, not the previous selection.
  policyRows_.clear();
  nextPolicyRow_ = 0;
  Statement query;
  host::Status refused = prepareReadOnly(db_, sql, query);
  if (!refused.ok()) {
    refused.file = "PRF";
    return refused;
  }
  enum Field { Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA, kFields };
  static const char* const kNames[kFields] = {"Clase_TImp", "Prc_DedObl", "Prc_RentaExn",
                                              "Prc_Exn",    "VAR_SALUD",  "VAR_VIVIENDA"};
  int columnOf[kFields];
  // The SQL decides which columns come and in what order, so they are found by name. With "SELECT
  // Prc_Exn, Clase_TImp FROM PRF", Prc_Exn is column 0 and Clase_TImp column 1; the other fields
  // keep the record's defaults.
  for (int f = 0; f < kFields; ++f) columnOf[f] = query.columnNamed(kNames[f]);
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    host::PrfRecord prf;
    if (columnOf[Clase_TImp] >= 0) prf.Clase_TImp = query.text(columnOf[Clase_TImp]);
    if (columnOf[Prc_DedObl] >= 0) prf.Prc_DedObl = realOf(problems_, query, columnOf[Prc_DedObl], "PRF", "Prc_DedObl");
    if (columnOf[Prc_RentaExn] >= 0)
      prf.Prc_RentaExn = realOf(problems_, query, columnOf[Prc_RentaExn], "PRF", "Prc_RentaExn");
    if (columnOf[Prc_Exn] >= 0) prf.Prc_Exn = realOf(problems_, query, columnOf[Prc_Exn], "PRF", "Prc_Exn");
    if (columnOf[VAR_SALUD] >= 0) prf.VAR_SALUD = byteOf(problems_, query, columnOf[VAR_SALUD], "PRF", "VAR_SALUD");
    if (columnOf[VAR_VIVIENDA] >= 0)
      prf.VAR_VIVIENDA = byteOf(problems_, query, columnOf[VAR_VIVIENDA], "PRF", "VAR_VIVIENDA");
    policyRows_.push_back(prf);
  }
  // A failure after some rows discards them too, so a policy is never taken from a partial
  // selection.
  if (rc != SQLITE_DONE) {
    policyRows_.clear();
    return statusOf(db_.raw(), rc, "PRF");
  }
  return {};
}

bool PayrollRecords::nextPolicy(host::PrfRecord& prf) {
  if (nextPolicyRow_ >= policyRows_.size()) return false;
  // With two rows held, two calls return true and later ones false, until selectPolicy starts
  // again.
  prf = policyRows_[nextPolicyRow_++];
  return true;
}

host::Status PayrollRecords::getEmployeeVariable(host::EmvRecord& emv) {
  Statement& s = emvGet_;
  // The record is both key and destination; when no row matches, its fields stay as the caller set
  // them.
  s.reset().bindTrimmed(1, emv.EMPLEADO.full()).bindTrimmed(2, emv.VARIABLE.full());
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    emv.EMPLEADO = s.text(0);
    emv.VARIABLE = s.text(1);
    emv.VALOR = s.text(2);
    emv.CENTRO_COSTO = s.text(3);
    return {};
  }
  if (rc == SQLITE_DONE) return notFound("EMV");
  // The status is taken before the frame is told, since another SQLite call on this connection
  // could replace the error.
  host::Status failed = statusOf(db_.raw(), rc, "EMV");
  frame_.readFailed(texts::rowsOf("EMV", emv.EMPLEADO.str() + " " + emv.VARIABLE.str()));
  return failed;
}

host::Status PayrollRecords::addEmployeeVariable(const host::EmvRecord& emv) {
  host::Status written = bindVariable(emvAdd_, emv).run();
  if (written.ok()) return {};
  written.file = "EMV";
  // EMV's key is EMPLEADO and VARIABLE, so adding a pair that already exists ends here as a failed
  // write and changes nothing.
  return frame_.writeFailed(std::move(written), WriteKind::EmployeeVariable, variableKey(emv));
}

host::Status PayrollRecords::putEmployeeVariable(const host::EmvRecord& emv) {
  host::Status written = bindVariable(emvPut_, emv).run();
  if (!written.ok()) {
    written.file = "EMV";
    return frame_.writeFailed(std::move(written), WriteKind::EmployeeVariable, variableKey(emv));
  }
  // An UPDATE that matches no row still succeeds in SQLite; only the change count shows it. It
  // must be read before any other write on this connection. The frame is told of the refusal, and
  // the caller gets "record not found".
  if (sqlite3_changes(db_.raw()) == 0) {
    frame_.writeRefused(WriteKind::EmployeeVariable, texts::writeRefused(variableKey(emv), texts::recordNotFound()));
    return notFound("EMV");
  }
  return {};
}

host::Status PayrollRecords::getPayrollType(host::TnmRecord& tnm) {
  Statement& s = tnmGet_;
  s.reset().bindTrimmed(1, tnm.TIPO_NOM.full());
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    tnm.TIPO_NOM = s.text(0);
    tnm.NOMBRE = s.text(1);
    return {};
  }
  // An unknown payroll type is an ordinary answer and is not told to the frame; only a step that
  // fails is.
  if (rc == SQLITE_DONE) return notFound("TNM");
  host::Status failed = statusOf(db_.raw(), rc, "TNM");
  frame_.readFailed(texts::rowsOf("TNM", tnm.TIPO_NOM.str()));
  return failed;
}

}  // namespace platform
