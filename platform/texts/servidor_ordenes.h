// The texts of the commands that read and write the run record, check a
// company or make the demo company on a PostgreSQL server: the run lock,
// what verificar says of the server's files (amcheck).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace texts {

// ---- The run lock on a server.
// `holder`: the application_name of the session that holds it (empty: none).
std::string serverRunLocked(std::string_view name, std::string_view holder, std::chrono::milliseconds waited);

// ---- retefuente aprobar on a server.
// Another session wrote a row the approval read before it committed.
std::string approvalMetOtherWrites(std::string_view why);

// ---- retefuente verificar on a server.
// The name of the check of the server's files: the indexes, or with
// --completa the indexes against their tables and every table's pages.
std::string verifyServerCheck(bool complete);
// The check of the files was not run: amcheck is not installed in the
// database, or the role may not call it (`why`).
std::string verifyServerCheckSkipped(std::string_view name, std::string_view why);
std::string amcheckNotInstalled();
std::string amcheckNotAllowed();
// A damage amcheck found in index or table `relation`.
std::string amcheckDamage(std::string_view relation, std::string_view what);
// The same of a table's page `block` (and row `offset`, empty: the whole page).
std::string amcheckPageDamage(std::string_view table, std::string_view what, std::string_view block,
                              std::string_view offset);
// amcheck found damage: what to do.
std::string verifyServerDamaged();

}  // namespace texts
