// The texts of the payroll database wing (platform/database): why a
// database cannot be used for a run, the host's error texts of its records
// and of a query it refuses, and the problems listed at the end of a run
// (bad data read, reads and writes that failed, work undone). SQLite's own
// texts are quoted as SQLite says them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// ---- A database that cannot be used for a run.
std::string dbMissing(std::string_view path);
std::string dbIsFolder(std::string_view path);
std::string dbHardLinks(std::string_view path, uint64_t names);
std::string dbNotSqlite(std::string_view path);
std::string dbDiskFull(std::string_view path, bool quota, std::string_view sqliteText);
std::string dbCannotRead(std::string_view path, std::string_view sqliteText);
std::string dbCannotOpen(std::string_view path, std::string_view why);
std::string dbReadOnly(std::string_view path);
std::string dbCannotUse(std::string_view path, std::string_view sqliteText, std::string_view sql);
std::string dbMovementsCannotUse(std::string_view sqliteText);
std::string dbInMemory();
std::string dbNotChanged(std::string_view file, std::string_view sqliteText);
std::string dbTablesNotCreated(std::string_view file, std::string_view sqliteText);
std::string dbNotPayroll(std::string_view path, std::string_view sqliteText);
std::string dbNoTable(std::string_view path, std::string_view table);
std::string dbNoColumn(std::string_view path, std::string_view column, std::string_view table);
std::string dbForeignLog(std::string_view path, std::string_view wal, std::string_view shm);
std::string dbNoConnection();

// ---- The run lock and other writers.
std::string lockNotTaken(std::string_view file, std::string_view path, std::string_view why);
// `holder` is the process number written in the lock file (empty: none).
std::string anotherRun(std::string_view path, std::string_view holder, std::string_view file,
                       std::chrono::milliseconds waited);
std::string writerHoldsTheDatabase(std::string_view path, std::chrono::milliseconds waited);

// ---- The host's error texts (the program reads them as ERROR()).
std::string recordNotFound();
std::string recordNotAvailable();
std::string percentageNotFinite();
std::string percentageTooLarge();
std::string noEmployeeColumn();
std::string selectionStopped(std::chrono::milliseconds limit);
// A query refused before it runs.
std::string queryTooLong(size_t length, size_t limit);
std::string queryNulCharacter();
// `asked` names what the query asks for that is not a read (an operation below).
std::string queryNotOnlyReading(std::string_view asked);
std::string queryEmpty();
std::string queryMoreThanOne();
std::string queryNotReadOnly();
// What the driver's text says of a query this host refuses itself (SQLite's
// own texts are passed on as they are).
enum class QueryRefusal { TooLong, NulByte, NotAuthorized, Empty, MoreThanOne, NotReadOnly, NoEmployeeColumn };
std::string queryDriverText(QueryRefusal why);
// What a query asks for, as queryNotOnlyReading names it.
std::string askedTransaction();
std::string askedSomethingElse();
std::string askedNothingAllowed();
std::string askedOtherDatabase(std::string_view database);
std::string askedFunction(std::string_view name);
std::string askedPragmaFunction(std::string_view name);
std::string askedProgramFunction(std::string_view name);
// "UPDATE en EMP".
std::string askedOn(std::string_view operation, std::string_view table);

// ---- Places in the database, as the problems name them.
// "TABLE de KEY" ("TABLE" when there is no key); "TABLE.COLUMN de KEY".
std::string rowsOf(std::string_view table, std::string_view key);
std::string valueOf(std::string_view table, std::string_view column, std::string_view key);
std::string conceptParameters(std::string_view code);
std::string taxTableClass(std::string_view clase);
std::string taxTableRow(std::string_view clase, size_t row);
std::string workVariable(std::string_view employee, unsigned number);
std::string duplicateCodesRead();

// ---- Bad data read: what the run uses instead.
std::string badNumber(std::string_view place, std::string_view value);
std::string notFiniteNumber(std::string_view place);
std::string tooLargeNumber(std::string_view place, std::string_view value);
std::string emptyDate(std::string_view place);
std::string badDate(std::string_view place, std::string_view text);
std::string badByte(std::string_view place, std::string_view text);
std::string undatedMovements(std::string_view employee, int64_t count);
std::string badMovementValues(std::string_view column, std::string_view employee, int64_t count,
                              std::string_view first);
std::string groupingSumTooLarge(std::string_view grouping, std::string_view employee);
std::string yearlyValueUnread(std::string_view key);
std::string taxTableTooLong(std::string_view clase);
std::string employeeCodesNull(int64_t rows);
std::string employeeCodeRepeated(std::string_view code, int64_t rows);
std::string employeeCodeTooLong(std::string_view code, size_t width);
std::string moreProblems(int64_t count);

// ---- Reads and writes that failed, and work undone.
// The steps of the run's transaction.
enum class FrameStep { Begin, UndoCurrent, UndoEmployee, KeepEmployee, OpenEmployee, Commit };
std::string frameStepFailed(FrameStep step, std::string_view path, std::string_view sqliteText);
std::string readFailed(std::string_view what, std::string_view sqliteText);
std::string employeeNotStored(std::string_view employee, std::string_view what, std::string_view sqliteText);
std::string noEmployeeStoredFromHere(std::string_view what, std::string_view sqliteText);
std::string employeeNotCalculated(std::string_view employee, std::string_view sqliteText);
// `named` are the employees named (the first ones), `lost` how many were lost in all.
std::string workUndone(std::string_view why, const std::vector<std::string>& named, size_t lost);
// "EMPLEADO: why" of a write refused.
std::string writeRefused(std::string_view who, std::string_view why);
// The writes that failed, by kind, with the first one.
enum class FailedWrites { EmployeeRows, EmployeeVariables, TraceLines, FrameSteps };
std::string writesFailed(FailedWrites kind, int64_t count, std::string_view first);

}  // namespace texts
