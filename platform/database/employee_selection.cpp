/*
 * Runs a read-only query for employee codes, then serves the matching EMP rows one at a time and
 * writes two of their fields back. select() gathers all the codes before any row is read; next()
 * walks them in order and records why it passes one over, while find() reads a single code outside
 * that walk. Both read through readRow(), which remembers the row in currentRowid_, and update()
 * writes to that row. So select() must precede next(), and update() must follow a successful read.
 */
#include "platform/database/employee_selection.h"

#include <sqlite3.h>

#include <cmath>

#include "host/fixed_text.h"
#include "host/utf8_text.h"
#include "platform/database/column_values.h"
#include "platform/database/kept_statements.h"
#include "platform/database/named_values.h"
#include "platform/database/read_only_query.h"
#include "platform/database/run_lock.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

// The width of EMP:EMPLEADO in the host's record.
constexpr size_t kEmployeeCodeWidth = decltype(host::EmpRecord::EMPLEADO)::width;
// The host's status of a record that is not there to be written.
constexpr int32_t kRecordNotAvailable = 33;

}  // namespace

EmployeeSelection::EmployeeSelection(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame)
    : db_(db), problems_(problems), frame_(frame) {
  // readRow() takes these columns by position, with rowid as 0 and EMPLEADO as 1, so a change to
  // the list must be matched there.
  prepareKept(db, path,
              {{empByCode_,
                "SELECT rowid, EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, "
                "PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ FROM main.EMP "
                "WHERE EMPLEADO = ?1"},
               {empUpdate_, "UPDATE EMP SET PORC_RETENCION = ?1, Procedimto = ?2 WHERE rowid = ?3"},
               // The column's collation (RTRIM) groups 'E1' with 'E1  '.
               {empDuplicates_,
                "SELECT EMPLEADO, count(*) FROM main.EMP WHERE EMPLEADO IS NOT NULL GROUP BY EMPLEADO "
                "HAVING count(*) > 1 ORDER BY EMPLEADO"}});
}

// The codes lie end to end in codes_, and ends_ holds where each one stops: "E1" and "E20" are
// stored as "E1E20" with ends 2 and 5, so row 1 is the slice from 2 to 5. `row` must be below
// ends_.size(), and the view holds only until codes_ changes.
std::string_view EmployeeSelection::selected(size_t row) const {
  const size_t from = row == 0 ? 0 : ends_[row - 1];
  return std::string_view(codes_).substr(from, ends_[row] - from);
}

std::vector<std::string> EmployeeSelection::codes() const {
  std::vector<std::string> all;
  all.reserve(ends_.size());
  for (size_t i = 0; i < ends_.size(); ++i) all.emplace_back(selected(i));
  return all;
}

host::Status EmployeeSelection::select(std::string_view sql, std::chrono::milliseconds limit) {
  // The former selection goes first, so a refused query leaves no codes to walk and no row to
  // update.
  codes_.clear();
  ends_.clear();
  nextRow_ = 0;
  currentRowid_ = -1;

  Statement query;
  host::Status refused = prepareReadOnly(db_, sql, query);
  if (!refused.ok()) return refused;

  const int column = query.columnNamed("EMPLEADO");
  if (column < 0) {
    host::Status s;
    s.code = SQLITE_ERROR;
    s.text = texts::noEmployeeColumn();
    s.driverText = texts::queryDriverText(texts::QueryRefusal::NoEmployeeColumn);
    s.file = "EMP";
    return s;
  }

  int64_t withoutCode = 0;
  int rc;
  bool reached = false;
  {
    // The limit covers only the stepping of the query. reached() has to be asked inside this
    // block, while the object still exists.
    const TimeLimit timeLimit(db_, limit);
    while ((rc = query.step()) == SQLITE_ROW) {
      if (sqlite3_column_type(query.raw(), column) == SQLITE_NULL) {
        // NULL codes are only counted here and reported once, with their number, after the query
        // has ended well.
        ++withoutCode;
        continue;
      }
      codes_.append(query.text(column));
      ends_.push_back(codes_.size());
    }
    reached = timeLimit.reached();
  }
  host::Status status;
  if (rc != SQLITE_DONE) {
    // The error is taken from the connection at once, before later calls on it can replace it. The
    // codes gathered so far are dropped, so a query that broke off never passes for a shorter
    // selection.
    status = statusOf(db_.raw(), rc, "EMP");
    if (reached) status.text = texts::selectionStopped(limit);
    codes_.clear();
    ends_.clear();
  }
  query.adopt(nullptr);
  if (!status.ok()) frame_.checkFrame(status.text);
  if (status.ok() && withoutCode > 0) problems_.add(texts::employeeCodesNull(withoutCode));
  if (status.ok()) findDuplicateCodes();
  return status;
}

// Names each code held by more than one row of EMP once, with its count;
// those employees are not calculated.
void EmployeeSelection::findDuplicateCodes() {
  // The whole EMP table is searched, so repeated codes outside the selection are named as well.
  duplicateCodes_.clear();
  Statement& s = empDuplicates_;
  s.reset();
  ResetOnExit done{s};
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    std::string code(host::rtrim(s.text(0)));
    problems_.add(texts::employeeCodeRepeated(host::utf8::cut(code, 60), s.integer(1)));
    // The set keeps the full trimmed code, the form next() looks up; only the message has it
    // shortened. The move comes last because the message still needs the text.
    duplicateCodes_.insert(std::move(code));
  }
  if (rc != SQLITE_DONE) frame_.readFailed(texts::duplicateCodesRead());
}

// Gives SQLITE_ROW when the record is filled, SQLITE_DONE when no row has the code, SQLITE_TOOBIG
// when the code is wider than the record, and otherwise SQLite's error code. `emp` and
// currentRowid_ are changed only in the first case, so callers set currentRowid_ to -1 beforehand.
int EmployeeSelection::readRow(std::string_view code, host::EmpRecord& emp) {
  Statement& s = empByCode_;
  s.reset().bindTrimmed(1, code);
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc != SQLITE_ROW) return rc;
  const std::string_view found = host::rtrim(s.text(1));
  if (host::utf8::characterCount(found) > kEmployeeCodeWidth) {
    // Cut to the record's width the code would be another employee's (or
    // no one's) key for the movements, the work variables, the employee
    // variable and the trace.
    problems_.add(texts::employeeCodeTooLong(host::utf8::cut(found, 60), kEmployeeCodeWidth));
    return SQLITE_TOOBIG;
  }
  currentRowid_ = s.integer(0);
  // `found` points into the statement's current row, which is reset on return, so the code is
  // copied to outlast it.
  code_.assign(found);
  emp.EMPLEADO = s.text(1);
  emp.APELLIDOS = s.text(2);
  emp.NOMBRES = s.text(3);
  emp.F_ANTIGUEDAD = dateOf(problems_, s, 4, "EMP", "F_ANTIGUEDAD", s.text(1));
  emp.TIPO_NOM = s.text(5);
  emp.CLASE_NOM = s.text(6);
  emp.Procedimto = s.text(7);
  emp.PORC_RETENCION = realOf(problems_, s, 8, "EMP", "PORC_RETENCION", found);
  emp.CENTRO_COSTO = s.text(9);
  emp.TIPO_SALARIO = s.text(10);
  emp.PRC_PRESTACIONAL = realOf(problems_, s, 11, "EMP", "PRC_PRESTACIONAL", found);
  emp.ESTADO = s.text(12);
  emp.IND_P_LIQ = s.text(13);
  return SQLITE_ROW;
}

// The place reached by next() is kept, but a following update() acts on the row found here.
bool EmployeeSelection::find(std::string_view code, host::EmpRecord& emp) {
  currentRowid_ = -1;
  return readRow(code, emp) == SQLITE_ROW;
}

bool EmployeeSelection::next(host::EmpRecord& emp) {
  currentRowid_ = -1;
  while (nextRow_ < ends_.size()) {
    const std::string_view code = selected(nextRow_);
    // nextRow_ moves on before the code is examined, so each skip below leads to the following
    // code and the loop ends.
    position_ = nextRow_++;
    auto skip = [&](SelectionSkip why, std::string detail = {}) {
      skipped_.push_back({position_, std::string(host::rtrim(code)), why, std::move(detail)});
    };
    // Tested before the read, which would otherwise take one of the several rows as the
    // employee's.
    if (!duplicateCodes_.empty() && duplicateCodes_.count(std::string(host::rtrim(code)))) {
      skip(SelectionSkip::DuplicateCode);
      continue;
    }
    const int rc = readRow(code, emp);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
      skip(SelectionSkip::NoRow);  // the selected code has no EMP row
    } else if (rc == SQLITE_TOOBIG) {
      // readRow() has already reported this code, so only the skip is recorded.
      skip(SelectionSkip::CodeTooLong);
    } else {
      // That employee is not calculated (named); the next ones are.
      const std::string trimmed(host::rtrim(code));
      skip(SelectionSkip::RowUnreadable, db_.errorText());
      frame_.notCalculated(texts::employeeNotCalculated(trimmed, db_.errorText()));
      frame_.readFailed(texts::rowsOf("EMP", trimmed), false);
    }
  }
  return false;
}

// Succeeds when the row was written or, with `write` false, when the checks ahead of the statement
// found nothing against it. Those checks come first so that a call without writing meets the same
// refusals.
host::Status EmployeeSelection::update(const host::EmpRecord& emp, bool write) {
  const std::string who(emp.EMPLEADO.trimmed());
  auto notAvailable = [&](const std::string& text) {
    frame_.writeRefused(WriteKind::EmployeeRow, texts::writeRefused(who, text));
    host::Status s;
    s.code = kRecordNotAvailable;
    s.text = text;
    s.file = "EMP";
    return s;
  };
  if (currentRowid_ < 0) return notAvailable(texts::recordNotAvailable());
  // A percentage that could not be read back (see numberOf) is not written.
  if (!std::isfinite(emp.PORC_RETENCION)) return notAvailable(texts::percentageNotFinite());
  // A percentage of 1e15 or more would be read back by numberOf() as 0 with damage. NaN compares
  // false here, which is why finiteness is tested separately.
  if (std::fabs(emp.PORC_RETENCION) >= kLargestMagnitude) return notAvailable(texts::percentageTooLarge());
  // The row was read by its rowid in this transaction, which holds the
  // write lock: it is there to be written.
  if (!write) return {};
  Statement& u = empUpdate_;
  // Addressing the row by rowid changes exactly the one that was read, whatever trailing blanks
  // its code has.
  u.reset().bind(1, emp.PORC_RETENCION).bindTrimmed(2, emp.Procedimto.full()).bind(3, currentRowid_);
  if (host::Status written = u.run(); !written.ok()) {
    written.file = "EMP";
    return frame_.writeFailed(std::move(written), WriteKind::EmployeeRow, who);
  }
  // An UPDATE that matches no row still succeeds in SQLite; only the count of changed rows shows
  // that the record was gone.
  if (sqlite3_changes(db_.raw()) == 0) return notAvailable(texts::recordNotAvailable());
  return {};
}

}  // namespace platform
