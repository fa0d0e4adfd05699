// The writes of a run on a PostgreSQL server, in batches: each employee's
// writes (its EMP row's PORC_RETENCION and Procedimto, its variables in EMV,
// its trace lines in RRU, its row of RESULTADOS when the run is recorded)
// are held in memory while the employee is worked,
// joined to the batch when its work is kept, and every `employeesPerBatch`
// employees the batch goes to the server as one transaction of one
// statement over arrays (the EMP update from unnest ... RETURNING EMPLEADO,
// the EMV upsert from unnest, the RRU lines from one array in line order,
// with CORRIDA and EMPLEADO, the result rows from arrays in the order kept),
// on a connection of its own in pipeline mode:
// up to `batchesInFlight` batches are sent before the oldest one's result is
// read. A statement per employee would cost a round trip each (some 100 µs,
// more than the employee's whole work); see bench/pg_stream_bench.cpp.
//
// Durability: the batches commit with synchronous_commit off; finish() sends
// the last one with it on, and flushing the log up to that commit flushes
// every earlier one, so what finish() reports as written survives a crash of
// the server. Before finish() returns, a batch reported as posted may still
// be lost by a crash of the server (never half of it).
//
// Whole per employee, whatever happens:
// - a batch the server refuses (a constraint, a lock timeout, ...) is rolled
//   back whole: its employees are untouched and named (Refused);
// - an employee whose EMP row is no longer there (another user deleted it)
//   gets none of its writes (nor its result row), inside the same
//   statement, and is named
//   (NotAvailable); the rest of its batch is posted;
// - a lost connection leaves the batches in flight in doubt: each carries
//   its transaction id (read first, inside it), which a new connection asks
//   pg_xact_status about; each batch is then reported posted, untouched, or
//   still in doubt (Lost), and the employees held but never sent untouched.
//
// Reads of held writes: the run reads an employee's variables (EMV) after
// writing them, and the server has not seen them yet. heldVariable() and
// heldEmployeeRow() answer from what is held: the current employee's work,
// then the batch not yet sent, then the batches in flight, newest first; a
// write leaves these answers when its batch's result comes (whatever it
// is), from then on the database answers. So the run asks heldVariable()
// first and reads EMV only when it gives nothing.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/database/pg_copy_connection.h"
#include "platform/database/result_row.h"

namespace platform {

struct PgBatchOptions {
  // 100 employees a batch and 4 in flight write some ten times faster than
  // a transaction per employee, pipelined (the design note's measures).
  size_t employeesPerBatch = 100;
  size_t batchesInFlight = 4;
};

struct PgEmployeeRow {
  double PORC_RETENCION = 0;
  std::string Procedimto;
};
struct PgVariable {
  std::string VALOR, CENTRO_COSTO;
};

// Employees of a batch that did not go in as they were sent.
struct PgBatchProblem {
  enum class Kind { Refused, NotAvailable, Lost };
  enum class Fate { Untouched, Posted, InDoubt };
  Kind kind = Kind::Refused;
  Fate fate = Fate::Untouched;
  std::vector<std::string> employees;  // codes without trailing blanks
  std::string why;                     // the user's text (the server's own quoted)
};

class PgBatchWriter {
 public:
  // Opens the writer's connection to `uri`; the trace lines go with run
  // number `run` (RRU.CORRIDA; 0: none) until setRun(). Throws Error naming
  // the server when it cannot be opened or its statement prepared.
  PgBatchWriter(const std::string& uri, int64_t run, PgBatchOptions options = {});
  // Without finish(): the writes held are dropped; batches already sent may
  // still commit on the server, each whole.
  ~PgBatchWriter();
  PgBatchWriter(const PgBatchWriter&) = delete;
  PgBatchWriter& operator=(const PgBatchWriter&) = delete;

  // The writes of employee `code` from now on are held as its work.
  void beginEmployee(std::string_view code);
  // Writes of the current employee (the last of each kind and key wins).
  void updateEmployee(double porcRetencion, std::string_view procedimto);
  void putVariable(std::string_view empleado, std::string_view variable, std::string_view valor,
                   std::string_view centroCosto);
  // A trace line; outside an employee it is tied to none (EMPLEADO blank)
  // and goes with the next batch, in its place among the lines.
  void addTraceLine(std::string_view text);
  // A row of RESULTADOS of run setRun(): in an employee, that employee's
  // (the last one given), kept or dropped with its work; outside, it goes
  // with the next batch, after the rows of the employees kept before it.
  void addResult(ResultRow row);
  // The run of the lines and result rows sent from now on.
  void setRun(int64_t run) { run_ = run; }
  // The employee's work is kept: its writes join the batch. A full batch,
  // or one that holds the employee already, is sent first (after reading
  // the oldest batch's result if too many are in flight).
  void keep();
  // The employee's work is undone: its writes are dropped.
  void drop();

  std::optional<PgVariable> heldVariable(std::string_view empleado, std::string_view variable) const;
  std::optional<PgEmployeeRow> heldEmployeeRow(std::string_view empleado) const;

  // The problems of the batches whose results came so far, each told once.
  std::vector<PgBatchProblem> takeProblems();
  // Sends what is kept and waits for every batch's result (a batch's
  // commit may still be lost by a crash of the server until finish()); the
  // employee being worked stays held.
  void flush();
  // Sends what is held with a synchronous commit and waits for every batch;
  // the problems not taken yet. Nothing is written after it.
  std::vector<PgBatchProblem> finish();
  // A connection lost: the run stops and reports a storage fault.
  bool lost() const { return lost_; }

 private:
  struct Line {
    std::string text, employee;
  };
  struct Variable {
    std::string empleado, variable;  // without trailing blanks
    PgVariable value;
    bool superseded = false;  // a later write of the same key in the batch
  };
  struct Employee {
    std::string code;  // without trailing blanks
    std::optional<PgEmployeeRow> row;
    std::vector<Variable> variables;
  };
  struct Result {
    std::string owner;  // the employee whose work it is; blank: none
    ResultRow row;
  };
  struct Batch {
    uint64_t serial = 0;
    std::vector<Employee> employees;
    std::vector<Line> lines;
    std::vector<Result> results;
    bool synchronous = false;
    std::optional<std::string> xid;  // known once its first result came
  };
  struct Held {
    uint64_t serial;
    size_t employee, index;  // in the batch of that serial (index: a variable's)
  };

  void send(bool synchronous);
  void readOldest();
  // The batch's problems once its results are read; false when the
  // connection was lost meanwhile.
  bool readResults(Batch& b);
  void connectionLost(const std::string& why, std::deque<Batch> unresolved);
  void release(const Batch& b);
  const Batch* batchOf(uint64_t serial) const;
  void waitForFlush();

  std::string uri_;
  int64_t run_;
  PgBatchOptions options_;
  PgStreamConnection db_;
  std::string server_;
  Batch open_;  // the batch not yet sent
  std::unordered_set<std::string> openCodes_;
  std::deque<Batch> inFlight_;
  uint64_t nextSerial_ = 1;
  bool inEmployee_ = false;
  Employee current_;
  std::vector<Line> currentLines_;
  std::optional<ResultRow> currentResult_;
  // The latest held write of each key, for the reads of held writes.
  std::unordered_map<std::string, Held> variables_, rows_;
  std::vector<PgBatchProblem> problems_;
  bool lost_ = false;
  std::string lostWhy_;
  bool sentAny_ = false;
  bool finished_ = false;
};

}  // namespace platform
