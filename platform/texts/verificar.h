// The texts of `retefuente verificar` and of the checks before a run: the
// name of each check, each finding (the table, the row and what to do), the
// lines of the report and its conclusion, and the refusal of a run that
// could compute nothing meaningful.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/number_text.h"

namespace texts {

// The checks, as the report names them.
std::string checkNameConcept();
std::string checkNameParameters();
std::string checkNamePolicy();
std::string checkNameUvt();
std::string checkNameGroupings();
std::string checkNameEmployees();
std::string checkNameMovements();

// " (y N más)", after a list cut short.
std::string checkAndMore(size_t more);

// The concept and its parameters.
std::string checkNoConcepts();
std::string checkUnknownConcept(std::string_view code, std::string_view known);
std::string checkConceptWithoutParameters(std::string_view code);
// `like`: the key the run reads that differs only in capitals; empty: none.
std::string checkUnknownKey(std::string_view code, std::string_view key, std::string_view like);
std::string checkNullValue(std::string_view code, std::string_view key, std::string_view deflt);
std::string checkNotOfKind(std::string_view code, std::string_view key, std::string_view text, host::NumberFault fault,
                           int64_t low, int64_t high, double taken);
std::string checkTextCut(std::string_view code, std::string_view key, std::string_view text, size_t width,
                         std::string_view kept);

// The policy record, the tax table, the system values, the UVT.
// `classFromPolicy`: version 2014, whose tax table is the policy's class.
std::string checkNoPolicy(bool classFromPolicy);
std::string checkPolicyRows(size_t rows);
std::string checkNoClass();
std::string checkNoTaxTable(std::string_view clase, std::string_view classes);
std::string checkNoSystemValues();
std::string checkSystemValuesRows(size_t rows);
std::string checkNoUvt(std::string_view ano);
std::string checkNoYear();

// The groupings: `set` whether the concept sets the key (else its default
// names the grouping).
std::string checkNoGrouping(std::string_view code, std::string_view key, std::string_view grouping, bool set);

// The employees and their movements. `list` names the rows ("E1 (2025-11-04),
// ..."), `count` how many there are.
std::string checkFilterTooSlow(int64_t seconds);
std::string checkFilterRefused(std::string_view filter, std::string_view why);
std::string checkCodeTooLong(std::string_view code, int64_t length, int64_t width);
std::string checkNoEmployees(bool filtered);
std::string checkProcedure2WithoutPercentage(std::string_view list, size_t count);
std::string checkHiredInWindow(std::string_view list, size_t count);
std::string checkHiredAtEnd(std::string_view list, size_t count, std::string_view hasta);
std::string checkBelowMinimumDays(std::string_view list, size_t count, int64_t days);
std::string checkNoPeriod();
std::string checkNoMovements(std::string_view desde, std::string_view hasta);
std::string checkWithoutIncome(std::string_view list, size_t count, std::string_view grouping);

// The file checked for damage: the two checks of SQLite, their line, and
// the file that cannot be used (`why`: "no existe", ...).
std::string verifyQuickCheck();
std::string verifyIntegrityCheck();
std::string verifyDamageLine(std::string_view name, size_t damages);
std::string verifyFileRefused(std::string_view path, std::string_view why);
std::string verifyNoSuchFile();
std::string verifyNotAFile();
std::string verifyNotSqlite();
std::string verifyCannotRead(std::string_view why);
std::string verifyCannotOpen(std::string_view why);

// The report of `verificar`.
std::string verifyTitle(std::string_view path);
std::string verifyCheckLine(std::string_view name, size_t blocks, size_t notices);
std::string verifyFinding(bool blocks, std::string_view text);
std::string verifyDamaged();
std::string verifyBlocked(size_t blocks);
std::string verifyReady(size_t notices);
std::string verifyUnreadable(std::string_view check, std::string_view why);

// `run` refused before anything is written: `why` is the finding.
std::string runMeaningless(std::string_view database, std::string_view why);

// retefuente verificar --help.
std::string verificarHelp();

}  // namespace texts
