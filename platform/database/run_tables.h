// The tables in which the host records every run: CORRIDAS (one row per
// run: when, who, what was asked, its kind and state, its counts, who
// approved it) and RESULTADOS (one row per employee of a run's selection:
// its outcome and reason, the previous and new percentage and procedure
// code, the figures of its report line, the employee variable before and
// after, and the fingerprint of what the result depends on), and the two
// columns that tie each trace line of RRU to its run and employee
// (CORRIDA, EMPLEADO; RRU's ID and TEXTO are as the contract fixes them).
//
// Plain SQL that other databases take as well: TEXT columns COLLATE RTRIM
// as every other text of the payroll, dates and times as ISO texts, keys
// declared, no table without a rowid.
//
// A database made before these tables existed gets them (and RRU's columns)
// when a run first records into it, inside that run's transaction.
#pragma once

#include <array>
#include <string>

#include "host/employee_outcome.h"
#include "platform/database/sql_session.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

// Creates CORRIDAS, RESULTADOS and their indexes when missing and adds RRU's
// CORRIDA and EMPLEADO when missing. Throws Error naming the database.
void createRunTables(Connection& db);

// Whether RRU has its CORRIDA and EMPLEADO columns (and so the database the
// run tables).
bool hasRunTables(Connection& db);
bool hasRunTables(SqlSession& db);

// The figures of the report line in RESULTADOS, in the order of their
// columns: each column's name and the figure it holds.
struct ResultFigure {
  const char* column;
  double host::ReportFigures::*figure;
};
inline constexpr std::array<ResultFigure, 11> kResultFigures = {{
    {"INGRESO", &host::ReportFigures::income},
    {"SALARIO", &host::ReportFigures::salary},
    {"DED_OBL_PERIODO", &host::ReportFigures::mandatoryWindow},
    {"DED_OBLIGATORIAS", &host::ReportFigures::mandatory},
    {"EXENTO", &host::ReportFigures::exempt},
    {"DEDUCIBLE", &host::ReportFigures::deductible},
    {"SALUD_PERIODO", &host::ReportFigures::healthWindow},
    {"DED_SALUD", &host::ReportFigures::healthDeductible},
    {"BASE_UVT", &host::ReportFigures::baseUvt},
    {"DIVISOR", &host::ReportFigures::divisor},
    {"DIVISOR_SALUD", &host::ReportFigures::healthDivisor},
}};

// The columns of a row of RESULTADOS as the recorders insert them, after
// CORRIDA: "POSICION, EMPLEADO, ..." (the figures in kResultFigures' order).
std::string resultColumns();

// The local time as CORRIDAS keeps it, "YYYY-MM-DD HH:MM:SS".
std::string localTimestamp();

// What CORRIDAS says of a run when it starts.
struct RunDescription {
  bool draft = false;
  std::string usuario, version;
  std::string desde, hasta;                         // ISO dates, or empty
  std::string ano, mes, periodo, concepto, filtro;  // the destination and output are read from SYF
  std::string ley;                                  // the law version; blank = the policy of 2014
  std::string claseTim;                             // the tax-table class of a later law; blank = PRF's
};

}  // namespace platform
