// The texts of the review of a run: its summary (printed at the end of
// every run and by `retefuente revisar`), one employee's detail, the
// history, the workbook's sheets and headings, and the messages of the
// commands revisar, aprobar, descartar and historial.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// ---- The summary of a run.
// "Corrida 7 (borrador, terminada) del 2014-12-01 10:00:00, período 2013-12-01 a 2014-11-30, concepto SRF"
std::string summaryTitle(int64_t run, std::string_view kind, std::string_view state, std::string_view start,
                         std::string_view desde, std::string_view hasta, std::string_view concepto);
std::string summarySelection(int64_t selected, int64_t outByState, int64_t outByFlag, int64_t outByFilter);
std::string summaryOutcomes(int64_t posted, int64_t updated, int64_t leftOut, int64_t notCalculated);
std::string summaryWithoutResult(int64_t employees);
// One line of a list of reasons: "  12  <reason>".
std::string summaryReason(int64_t count, std::string_view reasonText);
std::string summaryLeftOutHeading();
std::string summaryNotCalculatedHeading();
std::string summaryNotUpdatedHeading();
std::string summaryChanges(int64_t up, int64_t down, int64_t same, int64_t procedureChanges);
std::string summaryLargestHeading();
std::string summaryLargest(std::string_view code, std::string_view name, std::string_view before,
                           std::string_view after, std::string_view procBefore, std::string_view procAfter);
std::string summaryApproved(std::string_view by, std::string_view at, int64_t applied);
// The end of a run: where its outputs are, and what to do with a draft.
std::string runEndOutputs(const std::vector<std::string>& files);
std::string runEndNextStep(std::string_view database, int64_t run, bool draft);

// ---- One employee of a run (revisar --empleado).
std::string employeeTitle(std::string_view code, std::string_view name, int64_t run);
std::string employeeOutcome(std::string_view result, std::string_view reasonText, std::string_view detail);
std::string employeeLine(std::string_view label, std::string_view value);
std::string employeeTraceHeading(size_t lines);
std::string employeeNotInRun(std::string_view code, int64_t run);
// Labels of the employee's figures, by RESULTADOS' column name.
std::string figureLabel(std::string_view column);

// ---- The history.
std::string historyHeading();
std::string historyLine(int64_t run, std::string_view start, std::string_view kind, std::string_view state,
                        std::string_view code, std::string_view before, std::string_view after,
                        std::string_view procBefore, std::string_view procAfter, std::string_view outcome);
std::string historyEmpty(std::string_view code);

// ---- The workbook (revisar --xlsx).
std::string sheetResults();
std::string sheetLeftOut();
std::string sheetRun();
const std::vector<std::string>& resultHeadings();   // the columns of the results sheet
const std::vector<std::string>& leftOutHeadings();  // the columns of the sheet of employees left out
std::string workbookWritten(std::string_view file, size_t rows);
std::string workbookFailed(std::string_view file, std::string_view why);
std::string workbookNotCreated();
// "sí" or "no".
std::string yesNo(bool yes);
// The labels of the run sheet, by what they show.
std::string runLabel(std::string_view what);

// ---- Command messages.
std::string noRuns(std::string_view database);
std::string noSuchRun(std::string_view database, int64_t run);
std::string noDraft(std::string_view database);
std::string notADraft(int64_t run, std::string_view kind, std::string_view state);
std::string approvalBlocked(int64_t run, const std::vector<std::string>& codes);
std::string approvalDone(int64_t run, int64_t employees, int64_t variables);
std::string unknownCodes(int64_t run, const std::vector<std::string>& codes);
std::string discarded(int64_t run);
// A write of the approval failed (nothing was applied): the employee, the
// table and why.
std::string approvalWriteFailed(std::string_view code, std::string_view table, std::string_view why);
std::string badRunNumber(std::string_view command, std::string_view text);

// ---- Help.
std::string revisarHelp();
std::string aprobarHelp();
std::string descartarHelp();
std::string historialHelp();

}  // namespace texts
