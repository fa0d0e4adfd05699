// Times the host libraries on the per-employee hot path, over a made-up
// company in a temporary payroll database:
//
//   library_ops_bench [--empleados N] [--trazas K] [--conservar] [--base PATH]
//
// --conservar keeps the database; --base PATH runs over a database that an
// earlier run kept (its company is not written again).
//
// The company: N employees (100,000 unless told), each with a year of
// history, 20 movements a month over 25 concepts in 8 groupings; 45 policy
// parameters; a tax table. It is written in one transaction, with the
// indexes built after the load, as `retefuente import` loads a big file.
//
// Per employee the run does what the procedure does to it: 45 parameter
// reads (served from memory), 15 grouping sums over the semester (the first
// reads the employee's movements), one tax-table lookup, one
// employee-variable upsert (get, then add or put), one employee update and K
// trace lines (1 unless told), all inside the run's frame (a savepoint per
// employee, a commit every 100). Values written change from run to run:
// SQLite skips pages whose bytes do not change, and a rerun would time
// commits that write nothing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "host/number_text.h"
#include "host/records.h"
#include "platform/database/error.h"
#include "platform/database/payroll_data.h"
#include "platform/database/schema.h"
#include "platform/database/sqlite_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

// These counts shape both the generated company and the timed run. A database kept from an earlier
// run still has the old counts, so after a change here it no longer matches what --base expects.
constexpr int kConcepts = 25;
constexpr int kGroupings = 8;
constexpr int kMovementsPerMonth = 20;
constexpr int kParameters = 45;
// More sums than groupings, so seven of the eight groupings are summed twice per employee.
constexpr int kSumsPerEmployee = 15;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The setup helpers end the process on the first error, because timings over a half-written
// company would mean nothing.
void exec(platform::Connection& db, const char* sql) {
  if (const host::Status s = db.exec(sql); !s.ok()) {
    std::fprintf(stderr, "library_ops_bench: %s in: %s\n", s.text.c_str(), sql);
    std::exit(1);
  }
}

void prepare(platform::Connection& db, platform::Statement& s, const char* sql) {
  if (const host::Status st = s.prepare(db, sql); !st.ok()) {
    std::fprintf(stderr, "library_ops_bench: %s in: %s\n", st.text.c_str(), sql);
    std::exit(1);
  }
}

void stepDone(platform::Statement& s) {
  if (const host::Status st = s.run(); !st.ok()) {
    std::fprintf(stderr, "library_ops_bench: %s\n", st.text.c_str());
    std::exit(1);
  }
}

// Zero padding keeps text order equal to number order up to seven digits: 42 gives E0000042.
std::string employeeCode(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%07d", i);
  return buf;
}
std::string conceptCode(int c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "C%02d", c);
  return buf;
}
std::string groupingCode(int g) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "G%d", g);
  return buf;
}
// Used both to write the parameters and to read them back, so the keys agree by construction.
std::string parameterKey(int p) { return "RetParam" + std::to_string(p); }

// Writes the whole company through one connection: settings, schema without indexes, one
// transaction with the fixed tables and the movements, then indexes, statistics and a checkpoint.
void generate(const std::string& path, int employees) {
  platform::Connection db;
  if (!db.open(path, platform::Access::Create).ok()) {
    std::fprintf(stderr, "library_ops_bench: cannot create %s\n", path.c_str());
    std::exit(1);
  }
  // Turning synchronous off gives up durability for speed, acceptable for data that can be
  // generated again. A negative cache_size counts KiB, here about 195 MiB. Only the WAL mode stays
  // with the file; the other two settings end with this connection.
  exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; PRAGMA cache_size = -200000");
  platform::createSchema(db);
  platform::dropIndexes(db);
  exec(db, "BEGIN");
  // The UVT value 27485 is repeated as a literal in the timed lookup, so change both together. The
  // TIM rows are adjoining brackets, 0-95, 95-150, 150-360 and from 360 on, the last with NULL as
  // its upper bound.
  exec(db,
       "INSERT INTO CPT VALUES ('SRF', 'RETENCION SEMESTRAL'); INSERT INTO TNM VALUES ('01', 'QUINCENAL');"
       "INSERT INTO ESSO VALUES ('UVT', '2014', 27485);"
       "INSERT INTO PRF VALUES ('A', 40, 25, 25, 12, 13);"
       "INSERT INTO TIM VALUES ('A', 0, 95, 0, 0, 0), ('A', 95, 150, 19, 95, 0),"
       " ('A', 150, 360, 28, 150, 10), ('A', 360, NULL, 33, 360, 69)");
  {
    platform::Statement param;
    prepare(db, param, "INSERT INTO PARAMETROS VALUES ('SRF', ?1, ?2)");
    for (int p = 0; p < kParameters; ++p) {
      param.bind(1, parameterKey(p)).bind(2, std::to_string(p * 3));
      stepDone(param);
    }
    // 8 groupings of 3 to 6 concepts each, some concepts in two groupings.
    platform::Statement grouping;
    prepare(db, grouping, "INSERT INTO AGRUPACIONES VALUES (?1, ?2)");
    for (int g = 0; g < kGroupings; ++g)
      for (int k = 0; k < 3 + g % 4; ++k) {
        // Grouping 1 holds C03 to C06 and grouping 2 holds C06 to C10, so C06 belongs to both. The
        // remainder wraps the last grouping round: C21 to C24, then C00 and C01.
        grouping.bind(1, groupingCode(g)).bind(2, conceptCode((g * 3 + k) % kConcepts));
        stepDone(grouping);
      }
  }

  platform::Statement emp, mov;
  prepare(db, emp,
          "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, "
          "Procedimto, PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, ESTADO, IND_P_LIQ) "
          "VALUES (?1, 'APELLIDO UNO', 'NOMBRE', '2010-01-15', '01', '1', '2', 0, 'CC1', 'B', "
          "'', '1')");
  prepare(db, mov, "INSERT INTO MOVIMIENTOS VALUES (?1, ?2, ?3, ?4, ?5)");
  // Built once, before the load, because the loop binds these strings as borrowed and they must
  // outlive each run of the statement.
  std::vector<std::string> concepts;
  concepts.reserve(kConcepts);
  for (int c = 0; c < kConcepts; ++c) concepts.push_back(conceptCode(c));
  // A fixed seed gives the same movements for the same number of employees. The unsigned
  // arithmetic wraps round by definition.
  unsigned seed = 12345;
  for (int i = 1; i <= employees; ++i) {
    const std::string code = employeeCode(i);
    emp.bind(1, code);
    stepDone(emp);
    // Bound once for the employee's 240 movements; the loop below sets only the other four values
    // and relies on this one staying bound.
    mov.bind(1, code);
    for (int month = 1; month <= 12; ++month)
      for (int k = 0; k < kMovementsPerMonth; ++k) {
        seed = seed * 1103515245u + 12345u;
        char date[16];
        // Days run from 1 (k = 0) to 26 (k = 19), so the date is valid in every month, February
        // included.
        std::snprintf(date, sizeof date, "2014-%02d-%02d", month, 1 + (k * 27) / kMovementsPerMonth);
        // Each employee uses 20 consecutive concepts of the 25, starting one further on than the
        // employee before. The date needs its length of 10 given, as the buffer is larger.
        mov.bindBorrowed(2, concepts[static_cast<size_t>((k + i) % kConcepts)]).bind(3, std::string_view(date, 10));
        // Amounts fall between 10,000 and 2,009,999, and the last column between 0 and 30.
        mov.bind(4, 10000.0 + (seed >> 8) % 2000000).bind(5, static_cast<double>((seed >> 4) % 31));
        stepDone(mov);
      }
  }
  exec(db, "COMMIT");
  platform::createIndexes(db);
  // ANALYZE comes after the indexes so that its statistics cover them. The checkpoint moves the
  // log into the main file and empties it, so the timed run does not start with the load's
  // leftovers.
  exec(db, "ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)");
}

// Running total for one kind of operation. A batch is timed as one interval and adds its size to
// calls, which keeps the clock readings few.
struct Timer {
  const char* name;
  int64_t calls = 0;
  Clock::duration total{};
};

}  // namespace

// Reads the options, generates a company unless --base names one, times the operations employee by
// employee and prints a table. Returns 2 for bad usage and 1 when the run cannot be done.
int main(int argc, char** argv) {
  int employees = 100'000;
  int traces = 1;
  bool keep = false;
  std::string existing;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--empleados") == 0 && i + 1 < argc) {
      employees = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--trazas") == 0 && i + 1 < argc) {
      traces = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--conservar") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc) {
      existing = argv[++i];
      // A database the caller named is kept, with or without --conservar.
      keep = true;
    } else {
      std::fprintf(stderr, "usage: library_ops_bench [--empleados N] [--trazas K] [--conservar] [--base PATH]\n");
      return 2;
    }
  }
  // Also catches text that is not a number, which atoi turns into 0.
  if (employees < 1) employees = 1;

  std::string path = existing;
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/retefuente-bench-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminator. It also creates the file, which is closed at once and opened again by path in
    // generate.
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) {
      std::perror("library_ops_bench: mkstemp");
      return 1;
    }
    ::close(fd);
    path = buf.data();
    const auto g0 = Clock::now();
    generate(path, employees);
    std::printf("company: %d employees, %d movements each, written in %.1f s (%s)\n", employees,
                12 * kMovementsPerMonth, seconds(Clock::now() - g0), path.c_str());
  }

  Timer fetch{"fetch (frame, commits)"}, params{"VARCPTGEN"}, sums{"O_SALPRO"}, table{"O_TABIMP"},
      variable{"EMV get + add/put"}, update{"employee update"}, trace{"trace insert"};
  // Values that differ from any earlier run.
  const double stamp = static_cast<double>(std::time(nullptr) % 100000) / 1000.0;
  const auto start = static_cast<int32_t>(host::dayNumber(2014, 1, 1));
  const auto end = static_cast<int32_t>(host::dayNumber(2014, 6, 30));
  // Takes in what the reads return, so that their results are used, and goes up by 1 for each
  // write that reports failure.
  double checksum = 0;
  int64_t done = 0;
  Clock::duration runTotal{};
  try {
    platform::PayrollData data(path);
    host::EmpRecord emp;
    host::TimRecord tim;
    host::EmvRecord emv;
    const auto r0 = Clock::now();
    data.beginRun();
    if (!data.selectEmployees("SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'").ok()) {
      std::fprintf(stderr, "library_ops_bench: the selection failed\n");
      return 1;
    }
    // Keys and grouping codes are built before the loop, so that making the strings is not timed
    // as database work.
    std::vector<std::string> keys;
    keys.reserve(kParameters);
    for (int p = 0; p < kParameters; ++p) keys.push_back(parameterKey(p));
    std::vector<std::string> groupings;
    groupings.reserve(kGroupings);
    for (int g = 0; g < kGroupings; ++g) groupings.push_back(groupingCode(g));
    for (;;) {
      auto t = Clock::now();
      const bool got = data.nextEmployee(emp);
      auto u = Clock::now();
      // Counted before the end test, so the last, empty fetch is included: N employees give N + 1
      // calls.
      fetch.total += u - t;
      ++fetch.calls;
      if (!got) break;

      // Each operation starts at the clock reading that ended the one before, so little of the
      // loop goes unmeasured.
      t = u;
      for (const std::string& key : keys) checksum += static_cast<double>(data.VARCPTGEN(key, "No", "SRF").size());
      u = Clock::now();
      params.total += u - t;
      params.calls += kParameters;

      t = u;
      double base = 0;
      // The window starts a day later with each sum, so a repeated grouping is not the same
      // request: k = 0 and k = 8 both sum G0, from January 1 and from January 9.
      for (int k = 0; k < kSumsPerEmployee; ++k)
        base += data.O_SALPRO(emp.EMPLEADO.full(), groupings[static_cast<size_t>(k % kGroupings)], start + k, end);
      u = Clock::now();
      sums.total += u - t;
      sums.calls += kSumsPerEmployee;

      t = u;
      // Brings the semester's sum to a monthly figure in UVT: 16,491,000 / 27485 / 6 = 100, which
      // falls in the 95-150 bracket. The row left in tim feeds the employee update below.
      checksum += data.O_TABIMP("A", base / 27485.0 / 6.0, tim);
      u = Clock::now();
      table.total += u - t;
      ++table.calls;

      t = u;
      // A fresh record, so that nothing of the previous employee's variable carries over.
      emv = host::EmvRecord{};
      emv.EMPLEADO = emp.EMPLEADO;
      emv.VARIABLE = "SALUD";
      // The read decides between put and add: a new company takes the add path, a database kept
      // from an earlier run the put path. The new values are set after the read, so it cannot
      // overwrite them.
      const bool found = data.getEmployeeVariable(emv).ok();
      emv.VALOR = host::realText(base / 100.0 + stamp);
      emv.CENTRO_COSTO = emp.CENTRO_COSTO;
      if (!(found ? data.putEmployeeVariable(emv) : data.addEmployeeVariable(emv)).ok()) ++checksum;
      u = Clock::now();
      variable.total += u - t;
      ++variable.calls;

      t = u;
      // The other fields go back as they were fetched; adding stamp makes the stored value differ
      // between runs.
      emp.PORC_RETENCION = tim.VAR1 / 10.0 + stamp;
      emp.Procedimto = "2";
      if (!data.updateEmployee(emp).ok()) ++checksum;
      u = Clock::now();
      update.total += u - t;
      ++update.calls;

      t = u;
      for (int k = 0; k < traces; ++k) {
        const std::string line =
            " Empleado " + emp.EMPLEADO.str() + " BASE " + host::realText(base + stamp) + " linea " + std::to_string(k);
        if (!data.addTraceLine(line).ok()) ++checksum;
      }
      u = Clock::now();
      trace.total += u - t;
      trace.calls += traces;
      ++done;
    }
    const auto f0 = Clock::now();
    data.finishRun();
    // Closing the run belongs to the frame, so its time joins fetch without counting as a call.
    fetch.total += Clock::now() - f0;
    runTotal = Clock::now() - r0;
    if (data.failedWrites() > 0) std::printf("failed writes: %lld\n", static_cast<long long>(data.failedWrites()));
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "library_ops_bench: %s\n", e.what());
    return 1;
  }

  std::printf("run: %lld employees in %.2f s, %.1f us per employee (checksum %.0f)\n", static_cast<long long>(done),
              seconds(runTotal), seconds(runTotal) * 1e6 / double(done), checksum);
  std::printf("%-24s %12s %14s %14s\n", "operation", "calls", "us per call", "us per employee");
  // Dividing by 1 when there were no calls covers --trazas 0. The two averages differ by the batch
  // size: 45 parameter reads in 9 us show as 0.2 per call and 9 per employee.
  for (const Timer* t : {&fetch, &params, &sums, &table, &variable, &update, &trace})
    std::printf("%-24s %12lld %14.3f %14.2f\n", t->name, static_cast<long long>(t->calls),
                seconds(t->total) * 1e6 / double(t->calls ? t->calls : 1), seconds(t->total) * 1e6 / double(done));

  // The side files of WAL mode go with the database. By now data has gone out of scope with the
  // try block, so it no longer uses them.
  if (!keep)
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  return 0;
}
