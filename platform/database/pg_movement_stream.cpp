/*
 * Reads movements on several threads and passes them to the run through a queue per lane. start
 * opens the connections and then the threads; readPieces walks its lane's pieces through readRange
 * or readEach, which fill each employee's record and queue it with handOver. take picks the lane
 * from the position and waits for its front entry. The queues, the spare buffers, stop_ and
 * failure_ are shared under mutex_, while a lane's connection belongs to its thread once that
 * runs. Positions must be asked for in rising order, since take drops the earlier ones.
 */
#include "platform/database/pg_movement_stream.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/database/fingerprint.h"
#include "platform/database/pg_copy_binary.h"
#include "platform/database/pg_copy_connection.h"
#include "platform/texts/pg_flujos.h"

namespace platform {
namespace {

// The two bounds of a range travel as bound parameters into settings of the
// session, which the COPY's query reads (a COPY takes no parameters).
constexpr const char* kSetBounds =
    "SELECT set_config('retefuente.desde', $1, false), set_config('retefuente.hasta', $2, false)";
// The bounds are cast to bpchar so that the comparison is the column's
// (COLLATE "C", trailing blanks ignored) and the index is used.
constexpr const char* kCopyRange =
    "COPY (SELECT EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD, FILA FROM MOVIMIENTOS "
    "WHERE EMPLEADO BETWEEN current_setting('retefuente.desde')::bpchar "
    "AND current_setting('retefuente.hasta')::bpchar "
    "ORDER BY EMPLEADO, CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA) TO STDOUT (FORMAT binary)";
constexpr int kRangeFields = 6;
constexpr const char* kOneEmployee = "movimientos_de_un_empleado";
constexpr const char* kSelectOne =
    "SELECT CONCEPTO, FECHA, VALOR, CANTIDAD, FILA FROM MOVIMIENTOS WHERE EMPLEADO = $1 "
    "ORDER BY CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA";
// addRow reads these columns by position, so their order must stay that of kCopyRange after
// EMPLEADO.
constexpr int kOneFields = 5;

// A reader's failure, with the server's text.
struct ReadFailed {
  std::string why;
};
// The run stopped the reading.
struct Stopped {};

// Empties the lists without giving back their memory, so a recycled record is filled again with
// few allocations; position and code are left for fresh to set.
void clear(EmployeeMovements& m) {
  m.concepts.clear();
  m.conceptStart.clear();
  m.movements.clear();
  m.undated = 0;
  m.badValor = {};
  m.badCantidad = {};
  m.rc = SQLITE_DONE;
}

// A float8 as numberOf reads a REAL: NULL is 0, damage counted and the first
// shown as SQLite shows a REAL.
double safeNumber(const BinaryField& f, EmployeeMovements::Damaged& bad) {
  const std::optional<double> v = float8Of(f);
  if (!v) return 0;
  const Number n = checkedNumber(*v, false);
  if (n.damage != Damage::None && bad.count++ == 0) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, *v);
    bad.first.assign(buf, res.ptr);
  }
  return n.value;
}

// One movement: CONCEPTO, FECHA, VALOR, CANTIDAD, FILA.
void addRow(EmployeeMovements& m, const BinaryField* f) {
  // The date comes first: an undated row must open no concept and count no damaged amount.
  const std::optional<int32_t> day = dayNumberOf(f[1]);
  if (!day) {
    ++m.undated;
    return;
  }
  const std::string_view concepto = host::rtrim(textOf(f[0]));
  // Rows of a concept arrive together, so comparing with the last one is enough. Concepts A, A, B
  // give starts 0 and 2, and finishEmployee adds 3 as the end.
  if (m.concepts.empty() || m.concepts.back() != concepto) {
    m.concepts.emplace_back(concepto);
    m.conceptStart.push_back(m.movements.size());
  }
  const double valor = safeNumber(f[2], m.badValor);
  const double cantidad = safeNumber(f[3], m.badCantidad);
  m.movements.push_back({*day, int64Of(f[4]).value_or(0), valor, cantidad});
}

// Closes an employee's movements as MovementReader::read does.
void finishEmployee(EmployeeMovements& m) {
  // The closing entry lets concept i span conceptStart[i] to conceptStart[i + 1]; without
  // movements the list is just 0 and the loop below does nothing.
  m.conceptStart.push_back(m.movements.size());
  // NULL and '' are both the concept "", the NULLs first: its rows come in
  // two runs of dates, put in one order as the SQLite reader does.
  auto byDayThenRowid = [](const Movement& a, const Movement& b) {
    return a.day != b.day ? a.day < b.day : a.rowid < b.rowid;
  };
  for (size_t i = 0; i + 1 < m.conceptStart.size(); ++i) {
    auto first = m.movements.begin() + static_cast<std::ptrdiff_t>(m.conceptStart[i]);
    auto last = m.movements.begin() + static_cast<std::ptrdiff_t>(m.conceptStart[i + 1]);
    if (!std::is_sorted(first, last, byDayThenRowid)) std::sort(first, last, byDayThenRowid);
  }
  digestMovements(m);
}

PgStreamResult exec(PGconn* c, const char* sql, ExecStatusType expected) {
  PgStreamResult r(PQexec(c, sql));
  if (PQresultStatus(r.get()) != expected) throw ReadFailed{errorOf(c, r.get())};
  return r;
}

}  // namespace

// Neighbours must rise strictly, so a code given twice, even as "A" and "A ", makes the answer
// false; an empty or single selection is in order.
bool inCodeOrder(const std::vector<std::string>& codes) {
  for (size_t i = 1; i < codes.size(); ++i)
    if (!(host::rtrim(codes[i - 1]) < host::rtrim(codes[i]))) return false;
  return true;
}

// One connection with its thread and queue. ready, spare, finished and waiting are touched under
// mutex_; room wakes the thread when take has made space.
struct PgMovementStream::Lane {
  size_t index = 0;
  PgStreamConnection db;
  std::deque<EmployeeMovements> ready;
  std::vector<EmployeeMovements> spare;
  bool finished = false;
  bool waiting = false;  // the reader waits for room
  std::condition_variable room;
  std::thread thread;
};

PgMovementStream::PgMovementStream(std::vector<std::string> codes, PgStreamOptions options)
    : codes_(std::move(codes)), options_(options), way_(options.way) {
  // Zero is raised to one: employeesPerRead is a divisor, and no connections would mean that
  // nothing is read.
  options_.connections = std::max<size_t>(1, options_.connections);
  options_.employeesPerRead = std::max<size_t>(1, options_.employeesPerRead);
  if (way_ == PgStreamOptions::Way::Auto)
    way_ = inCodeOrder(codes_) ? PgStreamOptions::Way::Ranges : PgStreamOptions::Way::PerEmployee;
}

std::unique_ptr<PgMovementStream> PgMovementStream::start(const std::string& uri, std::vector<std::string> codes,
                                                          PgStreamOptions options) {
  std::unique_ptr<PgMovementStream> stream(new PgMovementStream(std::move(codes), options));
  // Rounded up: 600 codes at 256 a read are (600 + 255) / 256 = 3 pieces, so 3 lanes even when 4
  // connections are allowed. An empty selection gives no lanes, and take then answers false.
  const size_t pieces =
      (stream->codes_.size() + stream->options_.employeesPerRead - 1) / stream->options_.employeesPerRead;
  const size_t lanes = std::min(stream->options_.connections, pieces);
  for (size_t i = 0; i < lanes; ++i) {
    auto lane = std::make_unique<Lane>();
    lane->index = i;
    lane->db = openStreamConnection(uri, "retefuente movimientos", "-c jit=off -c default_transaction_read_only=on");
    if (!lane->db) throw std::bad_alloc();
    if (PQstatus(lane->db.get()) != CONNECTION_OK)
      throw Error(texts::pgMovementsNotRead(serverName(lane->db.get()), errorOf(lane->db.get())));
    if (stream->way_ == PgStreamOptions::Way::PerEmployee) {
      PgStreamResult r(PQprepare(lane->db.get(), kOneEmployee, kSelectOne, 1, nullptr));
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw Error(texts::pgMovementsNotRead(serverName(lane->db.get()), errorOf(lane->db.get(), r.get())));
    }
    stream->lanes_.push_back(std::move(lane));
  }
  // Threads start after the last connection is open, because readPieces takes lanes_.size() as its
  // step, and an opening that throws then has no thread to stop.
  for (auto& lane : stream->lanes_)
    lane->thread = std::thread([s = stream.get(), l = lane.get()] { s->readPieces(*l); });
  return stream;
}

PgMovementStream::~PgMovementStream() {
  {
    // Set under the mutex so that a reader between testing for room and falling asleep cannot miss
    // it. A reader looks at stop_ in handOver, so the join can last until its current employee is
    // done.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  for (auto& lane : lanes_) lane->room.notify_all();
  for (auto& lane : lanes_)
    if (lane->thread.joinable()) lane->thread.join();
}

void PgMovementStream::readPieces(Lane& lane) {
  const size_t each = options_.employeesPerRead, step = lanes_.size();
  std::string why;
  try {
    // With 4 lanes and 256 a read, lane 1 reads pieces 1, 5 and so on: positions 256 to 511, then
    // 1280 to 1535. take finds its lane by the same rule, so the two must change together.
    for (size_t piece = lane.index; piece * each < codes_.size(); piece += step) {
      const size_t first = piece * each, end = std::min(first + each, codes_.size());
      if (way_ == PgStreamOptions::Way::Ranges)
        readRange(lane, first, end);
      else
        readEach(lane, first, end);
    }
  } catch (const Stopped&) {
  } catch (const ReadFailed& e) {
    why = e.why;
  } catch (const std::exception& e) {
    why = e.what();
  }
  {
    // finished and failure_ change under one lock, so a take that sees the lane finished also
    // finds the reason. The first failure stands; a stop leaves none.
    std::lock_guard<std::mutex> lock(mutex_);
    lane.finished = true;
    if (!why.empty() && failure_.empty()) failure_ = texts::pgMovementsNotRead(serverName(lane.db.get()), why);
  }
  ready_.notify_all();
}

EmployeeMovements PgMovementStream::fresh(Lane& lane, size_t position) {
  EmployeeMovements m;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!lane.spare.empty()) {
      m = std::move(lane.spare.back());
      lane.spare.pop_back();
    }
  }
  clear(m);
  m.position = position;
  m.code.assign(host::rtrim(codes_[position]));
  return m;
}

bool PgMovementStream::handOver(Lane& lane, EmployeeMovements&& m) {
  // With 256 a read the reader sleeps at 512 queued employees and goes on at 256, so it works in
  // longer stretches instead of waking for each one taken.
  const size_t most = 2 * options_.employeesPerRead;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (lane.ready.size() >= most) {
      lane.waiting = true;
      lane.room.wait(lock, [&] { return stop_ || lane.ready.size() < most / 2 + 1; });
      lane.waiting = false;
    }
    if (stop_) return false;
    lane.ready.push_back(std::move(m));
  }
  ready_.notify_all();
  return true;
}

void PgMovementStream::readRange(Lane& lane, size_t first, size_t end) {
  PGconn* c = lane.db.get();
  const std::string low(host::rtrim(codes_[first])), high(host::rtrim(codes_[end - 1]));
  const char* const bounds[] = {low.c_str(), high.c_str()};
  {
    PgStreamResult r(PQexecParams(c, kSetBounds, 2, nullptr, bounds, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) throw ReadFailed{errorOf(c, r.get())};
  }
  exec(c, kCopyRange, PGRES_COPY_OUT);

  // The rows come by employee in code order, as the selection's positions
  // first..end do; an employee between them that is not selected is passed
  // over, a selected one without movements is handed over empty.
  size_t next = first;
  std::optional<EmployeeMovements> current;
  std::string employee;  // of the rows read last, without trailing blanks
  bool started = false, collecting = false;
  auto deliver = [&](EmployeeMovements&& m) {
    finishEmployee(m);
    if (!handOver(lane, std::move(m))) throw Stopped{};
  };
  // With A, C, D selected and rows for A, B, D: B is passed over, and at D the employee C is first
  // delivered empty. Positions thus leave in order, as take expects.
  auto emptyUpTo = [&](std::string_view code) {  // the selected codes before `code`
    while (next < end && host::rtrim(codes_[next]) < code) deliver(fresh(lane, next++));
  };
  CopyBinaryParser parser(kRangeFields);
  auto onRow = [&](const BinaryField* f) {
    const std::string_view code = host::rtrim(textOf(f[0]));
    if (!started || code != employee) {
      started = true;
      if (current) deliver(std::move(*current));
      // A moved-from optional still holds a value, so without the reset the same employee would be
      // delivered again at the next change of code.
      current.reset();
      employee.assign(code);
      emptyUpTo(code);
      collecting = next < end && host::rtrim(codes_[next]) == code;
      if (collecting) current = fresh(lane, next++);
    }
    if (collecting) addRow(*current, f + 1);
  };
  char* buffer = nullptr;
  int length;
  while ((length = PQgetCopyData(c, &buffer, 0)) > 0) {
    std::unique_ptr<char, decltype(&PQfreemem)> chunk(buffer, &PQfreemem);
    parser.feed(std::string_view(buffer, static_cast<size_t>(length)), onRow);
  }
  // -1 is the plain end of the copy, whose outcome comes with the next result; -2 is an error.
  if (length == -2) throw ReadFailed{errorOf(c)};
  PgStreamResult done(PQgetResult(c));
  if (PQresultStatus(done.get()) != PGRES_COMMAND_OK) throw ReadFailed{errorOf(c, done.get())};
  while (PgStreamResult more{PQgetResult(c)}) {
  }
  // Checked before the last employee leaves, since a stream cut short may lack some of that
  // employee's rows.
  parser.finish();
  if (current) deliver(std::move(*current));
  while (next < end) deliver(fresh(lane, next++));
}

void PgMovementStream::readEach(Lane& lane, size_t first, size_t end) {
  PGconn* c = lane.db.get();
  if (PQenterPipelineMode(c) != 1) throw ReadFailed{errorOf(c)};
  // The whole piece is sent before the first answer is read, saving a round trip per employee;
  // results come back in sending order, so the two loops match by position.
  for (size_t p = first; p < end; ++p) {
    const std::string code(host::rtrim(codes_[p]));
    const char* const value[] = {code.c_str()};
    if (PQsendQueryPrepared(c, kOneEmployee, 1, value, nullptr, nullptr, 1) != 1) throw ReadFailed{errorOf(c)};
  }
  if (PQpipelineSync(c) != 1) throw ReadFailed{errorOf(c)};
  for (size_t p = first; p < end; ++p) {
    PgStreamResult r(PQgetResult(c));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) throw ReadFailed{errorOf(c, r.get())};
    if (PQnfields(r.get()) != kOneFields) throw ReadFailed{texts::pgCopyFieldCount(PQnfields(r.get()), kOneFields)};
    EmployeeMovements m = fresh(lane, p);
    BinaryField f[kOneFields];
    const int rows = PQntuples(r.get());
    for (int i = 0; i < rows; ++i) {
      for (int k = 0; k < kOneFields; ++k)
        f[k] = PQgetisnull(r.get(), i, k) ? BinaryField{}
                                          : BinaryField{PQgetvalue(r.get(), i, k), PQgetlength(r.get(), i, k)};
      addRow(m, f);
    }
    r.reset();
    if (PgStreamResult end_of_query{PQgetResult(c)}) throw ReadFailed{errorOf(c, end_of_query.get())};
    finishEmployee(m);
    if (!handOver(lane, std::move(m))) throw Stopped{};
  }
  // The sync's own result must be consumed before the pipeline can be left, and the next piece
  // enters it anew.
  PgStreamResult sync(PQgetResult(c));
  if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) throw ReadFailed{errorOf(c, sync.get())};
  if (PQexitPipelineMode(c) != 1) throw ReadFailed{errorOf(c)};
}

bool PgMovementStream::take(size_t position, std::string_view code, EmployeeMovements& into) {
  if (lanes_.empty() || position >= codes_.size()) return false;
  Lane& lane = *lanes_[(position / options_.employeesPerRead) % lanes_.size()];
  std::unique_lock<std::mutex> lock(mutex_);
  auto keep = [&] {
    if (lane.spare.size() < 2) lane.spare.push_back(std::move(lane.ready.front()));
    lane.ready.pop_front();
  };
  for (;;) {
    while (!lane.ready.empty() && lane.ready.front().position < position) keep();
    if (!lane.ready.empty() || lane.finished) break;
    ready_.wait(lock);
  }
  const bool found =
      !lane.ready.empty() && lane.ready.front().position == position && lane.ready.front().code == host::rtrim(code);
  if (found) {
    // The caller's old record goes to the queue's front in exchange, and keep passes its buffers
    // on.
    std::swap(into, lane.ready.front());
    keep();
  }
  // Decided under the lock, with the same threshold at which handOver goes on; a notice before
  // that would wake the reader for nothing.
  const bool wake = lane.waiting && lane.ready.size() <= options_.employeesPerRead;
  lock.unlock();
  if (wake) lane.room.notify_one();
  return found;
}

std::string PgMovementStream::failure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

}  // namespace platform
