// The movements of a run's selection read ahead from a PostgreSQL server,
// delivered per employee exactly as MovementReader gives them on SQLite
// (movement_reader.h): the code without its trailing blanks; the concepts in
// the index's order, without trailing blanks, a concept's rows together;
// each concept's movements by date and then by FILA (SQLite's rowid); rows
// without a date (NULL, or a date outside years 1 to 9999) counted as
// undated and left out; amounts and quantities made safe as numberOf makes
// them (NULL is 0, NaN and infinities are 0 and counted as damage, the first
// shown); the fingerprint made on the reader's thread. An employee without
// movements is delivered empty.
//
// Two ways, each on `connections` connections and threads of its own
// (jit off: compiling a plain scan costs more than it saves), the selection
// cut into pieces of `employeesPerRead` positions, piece i read by
// connection i mod `connections`, a piece or two ahead of the run (at most
// 2 x `employeesPerRead` employees held a connection, some 7 kB each):
// - Ranges, for a selection in code order (inCodeOrder): each piece is one
//   COPY (SELECT ... WHERE EMPLEADO BETWEEN its first and last code ORDER BY
//   EMPLEADO, CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA) TO STDOUT
//   (FORMAT binary) over the movements index, parsed as it comes; rows of
//   employees between the codes that are not selected are passed over. The
//   bounds travel as bound parameters into two session settings that the
//   COPY reads (COPY itself takes no parameters): no code is ever part of a
//   statement's text.
// - PerEmployee, for any other selection (not in code order, codes twice):
//   one prepared statement per employee, binary results, a piece's
//   statements pipelined under one sync. The run's selection comes in FILA
//   order, which is code order whenever codes were added in key order; the
//   integration also takes this way for a selection that is small beside
//   EMP (under a tenth, say), where reading whole ranges would read mostly
//   employees not selected.
// Each statement reads at its own instant: the run never writes MOVIMIENTOS,
// and another user's import during a run is seen whole or not at all per
// piece (one statement each).
//
// A read that fails (a lost connection, a refused statement, a stream that
// cannot be parsed) ends its connection's reading: take() gives false from
// the first position not delivered, and failure() says why; the run reports
// it as a storage fault (there is no slower way to fall back on the server).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/database/movement_reader.h"

namespace platform {

// Whether `codes` rise strictly in the server's order of codes (bpchar
// COLLATE "C": bytes, trailing blanks ignored).
bool inCodeOrder(const std::vector<std::string>& codes);

struct PgStreamOptions {
  enum class Way { Auto, Ranges, PerEmployee };
  Way way = Way::Auto;  // Auto: Ranges when the selection is in code order
  // Four connections read a company of 100,000 employees in about half the
  // time of two; more add little beside the server's own work.
  size_t connections = 4;
  size_t employeesPerRead = 256;
};

class PgMovementStream {
 public:
  // Opens the connections to `uri` and starts reading the movements of
  // `codes` (the selection, in its order). Throws Error naming the server
  // when a connection cannot be opened.
  static std::unique_ptr<PgMovementStream> start(const std::string& uri, std::vector<std::string> codes,
                                                 PgStreamOptions options = {});
  ~PgMovementStream();  // stops the reading, closes the connections
  PgMovementStream(const PgMovementStream&) = delete;
  PgMovementStream& operator=(const PgMovementStream&) = delete;

  // Waits for the movements of the selection's employee at `position` and
  // swaps them into `into` (whose buffers are used again); what was read for
  // earlier positions is dropped. False when they could not be read (see
  // failure()), or `code` is not the selection's code there.
  bool take(size_t position, std::string_view code, EmployeeMovements& into);
  // Why the reading stopped short; empty while it did not.
  std::string failure();
  PgStreamOptions::Way way() const { return way_; }

 private:
  struct Lane;
  PgMovementStream(std::vector<std::string> codes, PgStreamOptions options);
  void readPieces(Lane& lane);
  void readRange(Lane& lane, size_t first, size_t end);
  void readEach(Lane& lane, size_t first, size_t end);
  // Hands `m` over to the run (waiting for room); false when stopped.
  bool handOver(Lane& lane, EmployeeMovements&& m);
  EmployeeMovements fresh(Lane& lane, size_t position);

  std::vector<std::string> codes_;
  PgStreamOptions options_;
  PgStreamOptions::Way way_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool stop_ = false;
  std::string failure_;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace platform
