#include "platform/database/movement_reader.h"

#include "platform/database/fingerprint.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <new>
#include <system_error>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

constexpr int kFirstCachedYear = 1900;
constexpr int kCachedYears = 256;
constexpr int32_t kUnknownDay = INT32_MIN;
constexpr int32_t kInvalidDay = INT32_MIN + 1;

// Employees read ahead of the run at most (some 20 kB each): enough to
// keep the reading going while the run writes an employee. A reader that
// is that far ahead is woken only when the run has taken half of them:
// waking a thread costs more than reading an employee's history on some
// machines.
constexpr size_t kEmployeesAhead = 128;

// How a reader waits for a lock the run's connection holds for a moment.
constexpr std::chrono::microseconds kBusyPause{100};
constexpr int kBusyTries = 100'000;  // ten seconds

}  // namespace

MovementReader::MovementReader(Connection& db) : days_(static_cast<size_t>(kCachedYears) * 12 * 31, kUnknownDay) {
  auto fail = [&db]() { throw Error(texts::dbMovementsCannotUse(db.errorText())); };
  if (sqlite3_create_function_v2(db.raw(), kMovementCollectFunction, 5, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, nullptr,
                                 collectRow, collectEnd, nullptr) != SQLITE_OK)
    fail();
  const std::string call = std::string("SELECT ") + kMovementCollectFunction + "(CONCEPTO, FECHA, VALOR, CANTIDAD, ";
  if (!collect_.prepare(db, call + "rowid) FROM MOVIMIENTOS WHERE EMPLEADO = ?1").ok() ||
      !ordered_
           .prepare(db, call + "r) FROM (SELECT CONCEPTO, FECHA, VALOR, CANTIDAD, rowid AS r FROM MOVIMIENTOS "
                               "WHERE EMPLEADO = ?1 ORDER BY CONCEPTO, FECHA)")
           .ok())
    fail();
}

std::optional<int32_t> MovementReader::dayOf(std::string_view isoText) {
  if (isoText.size() != 10 || isoText[4] != '-' || isoText[7] != '-') return host::parseIsoDate(isoText);
  int digits[8];
  int n = 0;
  for (const size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    const char c = isoText[i];
    if (c < '0' || c > '9') return std::nullopt;
    digits[n++] = c - '0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  const int day = digits[6] * 10 + digits[7];
  if (year < kFirstCachedYear || year >= kFirstCachedYear + kCachedYears || month < 1 || month > 12 || day < 1 ||
      day > 31)
    return host::parseIsoDate(isoText);
  int32_t& cached = days_[static_cast<size_t>(((year - kFirstCachedYear) * 12 + month - 1) * 31 + day - 1)];
  if (cached == kUnknownDay) {
    const std::optional<int32_t> parsed = host::parseIsoDate(isoText);
    cached = parsed && *parsed != kUnknownDay && *parsed != kInvalidDay ? *parsed : kInvalidDay;
  }
  if (cached == kInvalidDay) return std::nullopt;
  return cached;
}

void MovementReader::collectRow(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* reader = static_cast<MovementReader*>(sqlite3_user_data(context));
  if (!reader->target_) return;  // called from any other query: nothing to collect
  try {
    reader->add(argv);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

void MovementReader::collectEnd(sqlite3_context* context) { sqlite3_result_null(context); }

namespace {

void note(const Number& n, sqlite3_value* v, EmployeeMovements::Damaged& bad) {
  if (n.damage != Damage::None && bad.count++ == 0) bad.first = shown(v);
}

void clear(EmployeeMovements& out) {
  out.concepts.clear();
  out.conceptStart.clear();
  out.movements.clear();
  out.undated = 0;
  out.badValor = {};
  out.badCantidad = {};
  out.rc = SQLITE_DONE;
}

}  // namespace

// One row: CONCEPTO, FECHA, VALOR, CANTIDAD, rowid. NULL reads as an empty
// text (no date) and as 0 (no amount).
void MovementReader::add(sqlite3_value** argv) {
  EmployeeMovements& out = *target_;
  const std::optional<int32_t> day = dayOf(host::rtrim(textOf(argv[1])));
  if (!day) {
    ++out.undated;
    return;
  }
  const std::string_view concepto = host::rtrim(textOf(argv[0]));
  if (out.concepts.empty() || out.concepts.back() != concepto) {
    out.concepts.emplace_back(concepto);
    out.conceptStart.push_back(out.movements.size());
  }
  const Number valor = numberOf(argv[2]);
  note(valor, argv[2], out.badValor);
  const Number cantidad = numberOf(argv[3]);
  note(cantidad, argv[3], out.badCantidad);
  out.movements.push_back({*day, sqlite3_value_int64(argv[4]), valor.value, cantidad.value});
}

void MovementReader::read(std::string_view code, EmployeeMovements& out) {
  out.code.assign(host::rtrim(code));
  collect(collect_, out);
  // The index hands the rows over by concept; should a range come in any
  // other order (a database without the index), each concept's rows would
  // not be together: they are read again in order.
  if (out.rc == SQLITE_DONE &&
      std::adjacent_find(out.concepts.begin(), out.concepts.end(), std::greater_equal<>()) != out.concepts.end())
    collect(ordered_, out);
  out.conceptStart.push_back(out.movements.size());

  // The index gives each concept's movements in order of date and then of
  // amount; the sums add them in order of date and then of rowid, as
  // written. Sorting in SQL (ORDER BY ..., rowid) would cost three times
  // the read; here only the rare runs of one day need it. Text order of
  // ISO dates is date order, and dates with trailing blanks land right too.
  auto byDayThenRowid = [](const Movement& a, const Movement& b) {
    return a.day != b.day ? a.day < b.day : a.rowid < b.rowid;
  };
  for (size_t i = 0; i + 1 < out.conceptStart.size(); ++i) {
    auto first = out.movements.begin() + static_cast<std::ptrdiff_t>(out.conceptStart[i]);
    auto last = out.movements.begin() + static_cast<std::ptrdiff_t>(out.conceptStart[i + 1]);
    if (!std::is_sorted(first, last, byDayThenRowid)) std::sort(first, last, byDayThenRowid);
  }
  digestMovements(out);
}

void MovementReader::collect(Statement& read, EmployeeMovements& out) {
  clear(out);
  read.reset().bindTrimmed(1, out.code);
  target_ = &out;
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
  }
  target_ = nullptr;
  read.rewind();
  out.rc = rc;
}

namespace {

// A read-only connection to the database, when a reader can work beside
// the run's writer: only when the database keeps a write-ahead log.
Connection openReader(const std::string& path) {
  Connection db;
  if (!db.open(path, Access::ReadOnly).ok()) return {};
  // A reader meets the writer's lock only for moments (while the run's
  // commit rewinds the write-ahead log): it looks again soon, for up to ten
  // seconds, instead of SQLite's own waits of up to 100 ms at a time.
  sqlite3_busy_handler(
      db.raw(),
      [](void*, int tries) {
        if (tries >= kBusyTries) return 0;
        std::this_thread::sleep_for(kBusyPause);
        return 1;
      },
      nullptr);
  if (!keepsWriteAheadLog(db)) return {};
  return db;
}

// Two readers keep ahead of the run where the machine has the cores for
// them; one otherwise.
size_t lanesForThisMachine() { return std::thread::hardware_concurrency() >= 4 ? 2 : 1; }

}  // namespace

std::unique_ptr<MovementPrefetch> MovementPrefetch::start(const std::string& path, std::vector<std::string> codes) {
  std::unique_ptr<MovementPrefetch> prefetch(new MovementPrefetch(std::move(codes)));
  const size_t lanes = std::min(lanesForThisMachine(), prefetch->codes_.size());
  for (size_t i = 0; i < lanes; ++i) {
    prefetch->lanes_.push_back(std::make_unique<Lane>());
    prefetch->lanes_.back()->db = openReader(path);
    if (!prefetch->lanes_.back()->db.isOpen()) return nullptr;  // the lanes opened so far are closed unstarted
  }
  try {
    for (size_t i = 0; i < lanes; ++i)
      prefetch->lanes_[i]->thread = std::thread([p = prefetch.get(), i] { p->readAhead(i); });
  } catch (const std::system_error&) {
    return nullptr;  // no thread: the ones started are stopped
  }
  return prefetch;
}

MovementPrefetch::MovementPrefetch(std::vector<std::string> codes) : codes_(std::move(codes)) {}

MovementPrefetch::~MovementPrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  for (auto& lane : lanes_) lane->room.notify_all();
  for (auto& lane : lanes_) {
    if (lane->thread.joinable()) lane->thread.join();
    (void)lane->db.close();
  }
}

size_t MovementPrefetch::perLane() const { return std::max<size_t>(1, kEmployeesAhead / lanes_.size()); }

void MovementPrefetch::readAhead(size_t first) {
  Lane& lane = *lanes_[first];
  const size_t step = lanes_.size();
  const size_t ahead = perLane();
  auto handOver = [&](EmployeeMovements* m) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (m)
        lane.ready.push_back(std::move(*m));
      else
        lane.finished = true;
      wake = runWaiting_;
    }
    if (wake) ready_.notify_all();
  };
  try {
    MovementReader reader(lane.db);
    for (size_t i = first; i < codes_.size(); i += step) {
      EmployeeMovements m;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (lane.ready.size() >= ahead) {
          lane.waiting = true;
          lane.room.wait(lock, [&] { return stop_ || lane.ready.size() <= ahead / 2; });
          lane.waiting = false;
        }
        if (stop_) break;
        if (!lane.spare.empty()) {
          m = std::move(lane.spare.back());
          lane.spare.pop_back();
        }
      }
      reader.read(codes_[i], m);
      m.position = i;
      handOver(&m);
    }
  } catch (const std::exception&) {
    // Nothing more is read ahead on this lane; the run reads the rest itself.
  }
  handOver(nullptr);
}

bool MovementPrefetch::take(size_t position, std::string_view code, EmployeeMovements& into) {
  if (lanes_.empty()) return false;
  Lane& lane = *lanes_[position % lanes_.size()];
  const size_t half = perLane() / 2;
  std::unique_lock<std::mutex> lock(mutex_);
  auto keep = [&](EmployeeMovements&& m) {
    if (lane.spare.size() < 2) lane.spare.push_back(std::move(m));
    lane.ready.pop_front();
  };
  for (;;) {
    while (!lane.ready.empty() && lane.ready.front().position < position) keep(std::move(lane.ready.front()));
    if (!lane.ready.empty() || lane.finished) break;
    runWaiting_ = true;
    ready_.wait(lock);
    runWaiting_ = false;
  }
  EmployeeMovements* front = lane.ready.empty() ? nullptr : &lane.ready.front();
  const bool found =
      front && front->position == position && front->code == host::rtrim(code) && front->rc == SQLITE_DONE;
  if (found) {
    std::swap(into, *front);
    keep(std::move(*front));
  }
  const bool wake = lane.waiting && lane.ready.size() <= half;
  lock.unlock();
  if (wake) lane.room.notify_one();
  return found;
}

}  // namespace platform
