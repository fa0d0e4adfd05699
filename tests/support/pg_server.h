// The PostgreSQL server of the tests: `make test` and CI start a throwaway
// one (scripts/pg_server.sh run) and give its URI in RETEFUENTE_PG_URI.
//
// ScratchServerDatabase makes a database of its own on that server for one
// test (CREATE DATABASE costs some 30 ms) and drops it at the end, so tests
// run in parallel without meeting each other's tables or advisory locks.
// Without a server (ctest run by hand, outside `make test`) serverUri() is
// empty and the tests that need one skip, saying why.
#pragma once

#include <string>

namespace fixture {

// RETEFUENTE_PG_URI, or empty.
std::string serverUri();

class ScratchServerDatabase {
 public:
  // A new, empty database; `uri()` is empty when there is no server.
  ScratchServerDatabase();
  // A copy of the database `templateName` as it is now (CREATE DATABASE
  // ... TEMPLATE: no session may be connected to it meanwhile).
  explicit ScratchServerDatabase(const std::string& templateName);
  ~ScratchServerDatabase();
  ScratchServerDatabase(const ScratchServerDatabase&) = delete;
  ScratchServerDatabase& operator=(const ScratchServerDatabase&) = delete;

  // The database's URI, as a command takes it.
  const std::string& uri() const { return uri_; }
  const std::string& name() const { return name_; }
  // Runs `sql` on it (the superuser's connection); fails the test on an error.
  void exec(const std::string& sql) const;
  // The first column of the first row of `sql`, as text ("" when none).
  std::string value(const std::string& sql) const;

 private:
  std::string name_, uri_;
};

// In a test body: skips the test when no server was started.
#define SKIP_WITHOUT_SERVER()                                                                         \
  do {                                                                                                \
    if (::fixture::serverUri().empty())                                                               \
      GTEST_SKIP() << "sin servidor PostgreSQL (RETEFUENTE_PG_URI): corra las pruebas con make test"; \
  } while (0)

}  // namespace fixture
