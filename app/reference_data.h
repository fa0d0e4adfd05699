// The reference data that every payroll database starts with: the yearly
// UVT values (table ESSO) and the withholding tax tables (table TIM), kept as
// CSV files with the legal source beside each figure (data/uvt.csv,
// data/tax_tables.csv).
#pragma once

#include <string>

#include "platform/database/sql_session.h"
#include "platform/database/sqlite_toolkit.h"

namespace app {

// The folder of the data files: the first of app/install_paths.h's
// candidates that holds them. Throws Refused naming the places tried when
// none does.
std::string dataFolder();

// Loads both files into the database (their `fuente` columns are not
// loaded). Throws Refused naming the file, line and value at fault.
void loadReferenceData(platform::SqlSession& db);
void loadReferenceData(platform::Connection& db);

}  // namespace app
