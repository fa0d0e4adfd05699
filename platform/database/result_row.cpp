/*
 * Gathers what happened to one employee and turns it into a row of results. fetched() opens an
 * employee and clears the previous one's notes, the calls that follow add what was read and
 * written, and told() joins those notes to the outcome. Notes that arrive before the first
 * fetched() are ignored. Positions count from 0 on the way in and from 1 in the row. skippedRow()
 * and missingRow() stand apart from the builder and fill in little more than position, code,
 * result and reason.
 */
#include "platform/database/result_row.h"

#include "host/fixed_text.h"
#include "platform/database/fingerprint.h"
#include "platform/database/result_codes.h"

namespace platform {

// TooFewDays is not among these, although told() records the days worked for it.
bool dependsOnMovements(const host::EmployeeOutcome& o) {
  return o.outcome == host::Outcome::Posted || o.outcome == host::Outcome::NoIncome ||
         o.outcome == host::Outcome::InvalidDivisor || o.outcome == host::Outcome::OtherError;
}

// Has to come before the employee's other calls, since it wipes their notes, and it drops a told
// row nobody took. pctWritten_ and procWritten_ are left as they were: told() reads them only when
// updateAsked_ is set, and they are set together with it.
void ResultRowBuilder::fetched(size_t position, const host::EmpRecord& emp) {
  position_ = position;
  lastFetched_ = position;
  emp_ = emp;
  variables_.clear();
  variable_.clear();
  varBefore_.reset();
  varAfter_.reset();
  varCc_.clear();
  updateAsked_ = false;
  updateResult_ = {};
  row_.reset();
}

// Reads are kept in order, repeats included, and both the list of numbers and the fingerprint are
// made from them.
void ResultRowBuilder::workVariableRead(uint8_t number, double value) {
  if (active()) variables_.emplace_back(number, value);
}

void ResultRowBuilder::employeeVariableFound(const host::EmvRecord& emv, bool found) {
  if (!active()) return;
  variable_ = emv.VARIABLE.trimmed();
  // When the variable is not found its name is still noted but varBefore_ stays empty, which tells
  // a missing variable from one stored with a blank value.
  if (found) varBefore_ = std::string(emv.VALOR.trimmed());
}

void ResultRowBuilder::employeeVariableWritten(const host::EmvRecord& emv) {
  if (!active()) return;
  variable_ = emv.VARIABLE.trimmed();
  varAfter_ = std::string(emv.VALOR.trimmed());
  varCc_ = emv.CENTRO_COSTO.trimmed();
}

// Keeps the values even when the write failed; told() uses them only if the result is ok. A second
// call for the same employee replaces the first.
void ResultRowBuilder::employeeRowWritten(const host::EmpRecord& emp, const host::Status& result) {
  if (!active()) return;
  updateAsked_ = true;
  updateResult_ = result;
  pctWritten_ = emp.PORC_RETENCION;
  procWritten_ = emp.Procedimto.trimmed();
}

namespace {

// The rows kept for their room: about what a commit's employees hold.
constexpr size_t kSpareRows = 256;

// `r` as a row just made, but the room of its longer texts.
void clearKeepingRoom(ResultRow& r) {
  // The three texts are moved out before the row is replaced, as the assignment could otherwise
  // give up their buffers. Every other field returns to its default, so nothing of an earlier
  // employee stays in the row.
  std::string name = std::move(r.name), fingerprint = std::move(r.fingerprint), detail = std::move(r.detail);
  r = ResultRow();
  name.clear(), fingerprint.clear(), detail.clear();
  r.name = std::move(name), r.fingerprint = std::move(fingerprint), r.detail = std::move(detail);
}

}  // namespace

void ResultRowBuilder::recycle(std::vector<ResultRow>& rows) {
  for (ResultRow& r : rows) {
    // Beyond 256 spare rows the rest are freed by the clear() below: 300 rows given back to an
    // empty store keep 256 and free 44.
    if (spare_.size() >= kSpareRows) break;
    spare_.push_back(std::move(r));
  }
  rows.clear();
}

// The reference points into row_, so it holds until the next told() or fetched(), or until the
// caller empties row().
ResultRow& ResultRowBuilder::told(const host::EmployeeOutcome& o, std::string_view runDigest,
                                  const EmployeeMovements* movements) {
  if (spare_.empty()) {
    row_.emplace();
  } else {
    row_.emplace(std::move(spare_.back()));
    spare_.pop_back();
    clearKeepingRoom(*row_);
  }
  ResultRow& r = *row_;
  r.position = static_cast<int64_t>(position_) + 1;
  r.code = emp_.EMPLEADO.trimmed();
  const std::string_view apellidos = emp_.APELLIDOS.trimmed(), nombres = emp_.NOMBRES.trimmed();
  r.name.reserve(apellidos.size() + 1 + nombres.size());
  r.name.append(apellidos).append(" ").append(nombres);
  r.pctBefore = emp_.PORC_RETENCION;
  r.procBefore = emp_.Procedimto.trimmed();
  r.hired = emp_.F_ANTIGUEDAD;
  // The values after start equal to those before, and only an update that succeeded changes them.
  r.pctAfter = emp_.PORC_RETENCION;
  r.procAfter = r.procBefore;
  switch (o.outcome) {
    case host::Outcome::Posted:
      r.result = result::kPosted;
      // With 5.2 before and 6.1 written, a good update gives 6.1 after and no reason. If the write
      // failed or was never asked for, 5.2 stays and the reason is kUpdateFailed, with the error's
      // text only when there was a write. If the outcome says not updated, 5.2 stays with
      // kNotUpdated. The reported percentage is stored in all three cases.
      if (!o.updated) {
        r.reason = result::kNotUpdated;
      } else if (!updateAsked_ || !updateResult_.ok()) {
        r.reason = result::kUpdateFailed;
        r.detail = updateAsked_ ? updateResult_.text : std::string();
      } else {
        r.update = true;
        r.pctAfter = pctWritten_;
        r.procAfter = procWritten_;
      }
      r.pctReport = o.percentage;
      r.figures = o.figures;
      break;
    case host::Outcome::HiredAfterPeriod:
      r.result = result::kLeftOut, r.reason = result::kHiredAfterPeriod;
      break;
    case host::Outcome::KeptInProcedure1:
      r.result = result::kLeftOut, r.reason = result::kKeptInProcedure1;
      break;
    case host::Outcome::TooFewDays:
      r.result = result::kLeftOut, r.reason = result::kTooFewDays;
      break;
    case host::Outcome::NoIncome:
      r.result = result::kNotCalculated, r.reason = result::kNoIncome;
      break;
    case host::Outcome::InvalidDivisor:
      r.result = result::kNotCalculated, r.reason = result::kInvalidDivisor;
      break;
    case host::Outcome::OtherError:
      r.result = result::kNotCalculated, r.reason = result::kOtherError;
      break;
    case host::Outcome::NoUvtValue:
      r.result = result::kNotCalculated, r.reason = result::kNoUvtValue;
      break;
  }
  if (o.outcome == host::Outcome::OtherError) r.detail = "ERR# " + std::to_string(o.err);
  // For these three outcomes the days stay unset, which is not the same as zero days.
  if (o.outcome != host::Outcome::HiredAfterPeriod && o.outcome != host::Outcome::KeptInProcedure1 &&
      o.outcome != host::Outcome::NoUvtValue)
    r.days = o.daysWorked;
  r.variable = variable_;
  r.varBefore = varBefore_;
  r.varAfter = varAfter_;
  r.varCc = varCc_;
  for (const auto& [number, value] : variables_) {
    // Gives the numbers in reading order, so reads of 3, 7 and 3 become "3,7,3".
    if (!r.varsRead.empty()) r.varsRead += ",";
    r.varsRead += std::to_string(number);
  }
  Fingerprint& f = fingerprint_;
  // The same object serves every employee, so without restart() the previous one's data would
  // enter this fingerprint. The employee goes in as fetched, not as written. The 1 or 0 keeps
  // movements that were read but empty apart from movements not read.
  f.restart();
  f.text(runDigest).employee(emp_).workVariables(variables_).whole(movements ? 1 : 0);
  if (movements) f.movements(*movements);
  f.hexInto(r.fingerprint);
  return r;
}

ResultRow skippedRow(size_t position, std::string_view code, SelectionSkip why, std::string_view detail) {
  ResultRow r;
  r.position = static_cast<int64_t>(position) + 1;
  r.code = std::string(host::rtrim(code));
  // Only an unreadable row counts as not calculated; the other skips count as left out.
  r.result = why == SelectionSkip::RowUnreadable ? result::kNotCalculated : result::kLeftOut;
  r.reason = why == SelectionSkip::DuplicateCode ? result::kDuplicateCode
             : why == SelectionSkip::CodeTooLong ? result::kCodeTooLong
             : why == SelectionSkip::NoRow       ? result::kNoRow
                                                 : result::kRowUnreadable;
  r.detail = std::string(detail);
  return r;
}

ResultRow missingRow(size_t position, std::string_view code, std::optional<size_t> lastFetched, bool ended) {
  ResultRow r;
  r.position = static_cast<int64_t>(position) + 1;
  r.code = std::string(host::rtrim(code));
  r.result = result::kNotCalculated;
  // If the last fetched position is 7, position 5 gets kNotStored and 8 gets kRunEnded. Position 7
  // itself gets kRunEnded when the run was ended during its calculation, and kNotStored otherwise.
  // When nothing was fetched, every position gets kRunEnded.
  const bool reached = lastFetched && position <= *lastFetched;
  const bool beingCalculated = ended && lastFetched && position == *lastFetched;
  r.reason = reached && !beingCalculated ? result::kNotStored : result::kRunEnded;
  return r;
}

}  // namespace platform
