// `retefuente aprobar DB [N] [--solo CODES] [--excepto CODES]` applies a
// draft; `retefuente descartar DB [N]` drops one (run_approval.h). Both hold
// the database's run lock, as a run does.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/run_options.h"
#include "app/run_summary.h"
#include "app/session.h"
#include "platform/database/database_uri.h"
#include "platform/database/payroll_data.h"
#include "platform/database/pg_session.h"
#include "platform/texts/revisar.h"
#include "platform/texts/texts.h"

namespace app {
namespace {

std::set<std::string> codesOf(const std::string& list) {
  std::set<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    while (!item.empty() && item.back() == ' ') item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (!item.empty()) out.insert(item);
  }
  return out;
}

// RETEFUENTE_ESPERA: how long to wait for the run lock.
std::optional<std::chrono::milliseconds> askedWait() {
  if (const char* v = std::getenv("RETEFUENTE_ESPERA"); v != nullptr && *v != '\0')
    return secondsValue("RETEFUENTE_ESPERA", v, 0, 86'400);
  return std::nullopt;
}

void applyWait(platform::PayrollData& data) {
  if (const auto wait = askedWait()) data.setRunLockWait(*wait);
}

// On a server, as long as on a file by default.
std::chrono::milliseconds serverWait() { return askedWait().value_or(std::chrono::milliseconds(30'000)); }

// An approval or a discard on the database `word` names: on a server in a
// transaction of its own (run_approval.h), on a file through the run's parts.
platform::ApprovalOutcome onDatabase(
    const std::string& word, const std::string& command,
    const std::function<platform::ApprovalOutcome(platform::PgSession&, std::chrono::milliseconds)>& onServer,
    const std::function<platform::ApprovalOutcome(platform::PayrollData&)>& onFile) {
  if (platform::isServerUri(word)) {
    const std::unique_ptr<platform::SqlSession> session = openSession(word, command);
    return onServer(static_cast<platform::PgSession&>(*session), serverWait());
  }
  platform::PayrollData data(word);
  applyWait(data);
  return onFile(data);
}

// The exit status and message of an approval or a discard that did not apply.
int notApplied(const std::string& command, const std::string& path, const platform::ApprovalOutcome& o) {
  using Kind = platform::ApprovalOutcome::Kind;
  const std::string prefix = texts::commandPrefix(command);
  switch (o.kind) {
    case Kind::Applied:
      return kDone;
    case Kind::Blocked:
      std::cerr << prefix << texts::approvalBlocked(o.run, o.codes) << "\n";
      return kEnded;
    case Kind::NoDraft:
      throw Refused(prefix + (o.run ? texts::noSuchRun(path, o.run) : texts::noDraft(path)));
    case Kind::NotADraft:
      throw Refused(prefix + texts::notADraft(o.run, o.runKind, o.runState));
    case Kind::UnknownCodes:
      throw Refused(prefix + texts::unknownCodes(o.run, o.codes));
    case Kind::Failed:
      break;
  }
  std::cerr << prefix << o.failure << "\n";
  return kProblems;
}

}  // namespace

int approveCommand(const std::vector<std::string>& words) {
  const Arguments args("aprobar", words, {"--solo", "--excepto"}, {});
  if (args.positional().size() < 1 || args.positional().size() > 2) args.expectPositional({"DB"});
  platform::ApprovalRequest request;
  request.run = runNumberArgument("aprobar", args.positional(), 1);
  if (auto v = args.value("--solo")) request.only = codesOf(*v);
  if (auto v = args.value("--excepto")) request.except = codesOf(*v);
  request.user = loginName();
  const std::string& word = args.positional()[0];
  const std::string path = platform::databaseDisplayName(word);
  const platform::ApprovalOutcome o = onDatabase(
      word, "aprobar",
      [&](platform::PgSession& db, std::chrono::milliseconds wait) {
        return platform::approveDraft(db, request, wait);
      },
      [&](platform::PayrollData& data) { return data.approveDraft(request); });
  if (o.kind != platform::ApprovalOutcome::Kind::Applied) return notApplied("aprobar", path, o);
  std::cout << texts::approvalDone(o.run, o.employees, o.variables) << "\n";
  return kDone;
}

int discardCommand(const std::vector<std::string>& words) {
  const Arguments args("descartar", words, {}, {});
  if (args.positional().size() < 1 || args.positional().size() > 2) args.expectPositional({"DB"});
  const int64_t run = runNumberArgument("descartar", args.positional(), 1);
  const std::string& word = args.positional()[0];
  const std::string path = platform::databaseDisplayName(word);
  const platform::ApprovalOutcome o = onDatabase(
      word, "descartar",
      [&](platform::PgSession& db, std::chrono::milliseconds wait) { return platform::discardDraft(db, run, wait); },
      [&](platform::PayrollData& data) { return data.discardDraft(run); });
  if (o.kind != platform::ApprovalOutcome::Kind::Applied) return notApplied("descartar", path, o);
  std::cout << texts::discarded(o.run) << "\n";
  return kDone;
}

}  // namespace app
