// Reading the run record (run_tables.h) back: a run's row, its summary, its
// employees' results, and an employee's history over every run. Reads only,
// through the command's toolkit (sql_session.h), so that a file and a server
// give the same values: numbers are read as numbers, never as their text
// (a server writes 100 where SQLite writes 100.0), and a date with no value
// as an empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/database/sql_session.h"

namespace platform {

class SummaryTally;

// A row of CORRIDAS, each column as its text.
struct RunInfo {
  int64_t number = 0;
  std::string kind, state, start, end, user, version, desde, hasta, ano, mes, periodo, concepto, filtro, destino,
      salida, ley, approvedBy, approvedAt;
  std::string claseTim;  // the tax-table class of a later law; blank: the policy's PRF:Clase_TImp
  int64_t selected = 0, posted = 0, updated = 0, leftOut = 0, notCalculated = 0, outByState = 0, outByFlag = 0,
          outByFilter = 0, applied = 0;
};

// One employee's row of RESULTADOS, with what the review shows of it.
struct ResultInfo {
  int64_t run = 0, position = 0;
  std::string code, name, result, reason, detail;
  bool update = false;
  std::optional<double> pctBefore, pctAfter, pctReport;
  std::string procBefore, procAfter;
  std::optional<int64_t> days;
  // INGRESO, SALARIO, DED_OBL_PERIODO, DED_OBLIGATORIAS, EXENTO, DEDUCIBLE,
  // SALUD_PERIODO, DED_SALUD, BASE_UVT, DIVISOR, DIVISOR_SALUD
  std::vector<std::optional<double>> figures;
  std::string variable;
  std::optional<std::string> varBefore, varAfter;
  std::string varCc, varsRead, fingerprint;
  std::string hired;  // F_ANTIGUEDAD, an ISO date or empty
  // From the run: its start, kind and state (for the history).
  std::string runStart, runKind, runState;
};

// The names of ResultInfo::figures, in their order (RESULTADOS' columns).
const std::vector<std::string>& resultFigureColumns();

struct RunSummary {
  RunInfo run;  // its counts as RESULTADOS holds them (also for a run cut short)
  // (MOTIVO, count) of the employees left out and not calculated, and of
  // the posted employees whose record is not (to be) written.
  std::vector<std::pair<std::string, int64_t>> leftOutBy, notCalculatedBy, notUpdatedBy;
  int64_t up = 0, down = 0, same = 0;  // among the employees whose record is (to be) written
  int64_t procedureChanges = 0;
  // Selected employees without a result row: a run cut short (killed)
  // before it reached them.
  int64_t withoutResult = 0;
  std::vector<ResultInfo> largest;  // the largest changes of percentage, largest first
};

// Whether the database holds the run tables at all.
bool hasRunRecord(SqlSession& db);
// The last run, or the last draft not yet approved or discarded; 0 when none.
int64_t lastRun(SqlSession& db);
int64_t lastDraft(SqlSession& db);
// The run's row; nullopt when there is no such run. Throws Error on a failed read.
std::optional<RunInfo> runInfo(SqlSession& db, int64_t number);
RunSummary runSummary(SqlSession& db, const RunInfo& run, size_t largest = 10);
// The same from the run's rows as the run counted them while it stored them
// (summary_tally.h), without reading them back: only the rows of the
// largest changes are read.
RunSummary runSummary(SqlSession& db, const RunInfo& run, const SummaryTally& tally, size_t largest);
// On a server: the tally of run `number`'s rows counted by the server
// itself, in one aggregate by outcome and reason (hashed: no sort), with the
// `largest` largest changes. Texts compare without their trailing blanks, as
// the columns do.
SummaryTally serverTally(SqlSession& db, int64_t number, size_t largest);
// Every result of run `number` in the selection's order; `code` non-empty
// keeps that employee's only.
std::vector<ResultInfo> runResults(SqlSession& db, int64_t number, const std::string& code = {});
// Every result of every run, newest run first; `code` non-empty keeps that
// employee's only.
std::vector<ResultInfo> history(SqlSession& db, const std::string& code = {});

}  // namespace platform
