// The statements of a run's record (run_tables.h) that the recorders of
// both backends run, written once in SQLite's placeholders (the server's
// session turns them into its own, sql_dialect.h), with their parameters:
// so a run's row in CORRIDAS is the same whatever holds the company.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/database/run_tables.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

// Runs left "en curso" by a killed run: ?1 "detenida", ?2 "en curso".
inline constexpr const char* kMarkStoppedRuns = "UPDATE CORRIDAS SET ESTADO = ?1 WHERE ESTADO = ?2";
// The next run's number, where its result rows start.
inline constexpr const char* kNextRunNumber = "SELECT coalesce(max(NUMERO), 0) + 1 FROM CORRIDAS";
inline constexpr const char* kFirstResultId = "SELECT coalesce(max(ID), 0) + 1 FROM RESULTADOS";
// Ties the trace lines from ID ?2 on to run ?1.
inline constexpr const char* kTieTraceLines = "UPDATE RRU SET CORRIDA = ?1 WHERE ID >= ?2";
// The run's row when it starts.
extern const char* const kInsertRun;
// Its values: the run `number`, started at `now`, its trace lines from ID
// `traceStart` and its result rows from ID `firstResult`; the texts are
// borrowed from `d` and `now`.
std::vector<Value> insertRunValues(const RunDescription& d, int64_t number, std::string_view now, int64_t traceStart,
                                   int64_t firstResult);
// The run's end: ?1 its number, ?2 its state, ?3 its end, ?4 to ?7 the
// counts, ?8 where its trace lines start.
extern const char* const kFinishRun;

}  // namespace platform
