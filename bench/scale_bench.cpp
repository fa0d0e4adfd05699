// The run at scale, side by side with what SQLite alone does on the same
// database and machine:
//   floor     one plain pass over the history (count and sum of MOVIMIENTOS)
//   group by  one query summing every grouping of every employee over the window
//   run       a full `retefuente run` (tracing off, destination Archivo: report
//             PDF, export file, employee rows and variables written)
//   traced    the same run with tracing on for every employee
//   unrec     the same run as `run` without its record (CORRIDAS, RESULTADOS;
//             RETEFUENTE_SIN_REGISTRO=1), run alternately with it: rec/unr is
//             what recording costs
// Times are medians of several runs; the peak resident memory is the run's.
// Before every run the employees' percentages and variables are changed, so
// that each run really writes (SQLite skips pages whose bytes do not change).
//
// With --servidor URI (bench/run.sh starts a throwaway server) the same
// companies are made on that PostgreSQL server too, each by `retefuente demo`
// in a database of its own (scale_N, dropped afterwards), and timed there:
//   group by  the server's own GROUP BY of the run's window: every
//             employee's sum of each concept over the movements of the
//             window, results fetched, with the server's parallel workers
//             (its settings: the yardstick) and without them (as SQLite's)
//   run       the full `retefuente run` on the server, untraced, as above
// The GROUP BY is run once before it is timed (warm, as the run finds the
// server after the demo). The peak memory is the retefuente process's: the
// server's processes are not its children and are not counted (their
// memory is the server's own, shared_buffers and work_mem per connection,
// sized by the server's settings whoever is connected). The targets are
// printed with the figures: at the largest company the run at most 0.5 x
// the GROUP BY, peak under 100 MB, and the time per employee flat (at most
// a quarter more than at the smallest company).
//
//   scale_bench [--retefuente PATH] [--empleados 10000,30000,100000]
//               [--repeticiones 3] [--carpeta DIR] [--servidor URI [--solo-servidor si]]
#include <endian.h>
#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pg_bench.h"
#include "platform/database/sqlite_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double seconds = 0;
  long maxRssKb = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the command; a failure ends the benchmark. A run that stored less
// than all (status 3) is accepted unless `strict`.
Timing runCommand(const std::vector<std::string>& args, bool strict = false) {
  std::fflush(stdout);  // the child must not write what this process holds
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(126);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Timing t;
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.maxRssKb = usage.ru_maxrss;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && (strict || WEXITSTATUS(status) != 3))) {
    std::fprintf(stderr, "command failed (status %d): %s %s ...\n", status, args[0].c_str(),
                 args.size() > 1 ? args[1].c_str() : "");
    std::exit(1);
  }
  return t;
}

void exec(platform::Connection& db, const std::string& sql) {
  if (const host::Status s = db.exec(sql); !s.ok()) {
    std::fprintf(stderr, "sqlite: %s\n  in: %s\n", s.text.c_str(), sql.c_str());
    std::exit(1);
  }
}

double timeQuery(platform::Connection& db, const std::string& sql) {
  platform::Statement stmt;
  if (const host::Status s = stmt.prepare(db, sql); !s.ok()) {
    std::fprintf(stderr, "sqlite: %s\n", s.text.c_str());
    std::exit(1);
  }
  const auto start = Clock::now();
  double sink = 0;
  while (stmt.next()) sink += stmt.real(1);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (sink == 1.2345) std::puts("");
  return s;
}

std::vector<long> parseList(const std::string& s) {
  std::vector<long> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::atol(item.c_str()));
  return out;
}

// `retefuente run` of the demo's window on `db`, its outputs under `out`.
std::vector<std::string> runArguments(const std::string& binary, const std::string& db, const std::string& out) {
  return {binary, "run",       db,        "--desde",  "2013-12-01", "--hasta",       "2014-11-30",        "--ano",
          "2014", "--destino", "Archivo", "--salida", out,          "--no-imprimir", "--sigue-mostrando", "si"};
}

// ---- The server's row.

// The server's own GROUP BY of the run's window.
const char* const kServerGroupBy =
    "SELECT EMPLEADO, CONCEPTO, sum(VALOR) FROM MOVIMIENTOS WHERE FECHA BETWEEN '2013-12-01' AND '2014-11-30' "
    "GROUP BY EMPLEADO, CONCEPTO";

// Seconds to run `sql` and read every row's third column (a float8, in binary).
double timeServerQuery(PGconn* c, const std::string& sql) {
  const auto start = Clock::now();
  const pgbench::Result r(PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1), &PQclear);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "bench: %s  in: %s\n", PQerrorMessage(c), sql.c_str());
    std::exit(1);
  }
  double sink = 0;
  for (int row = 0, rows = PQntuples(r.get()); row < rows; ++row) {
    uint64_t bits = 0;
    std::memcpy(&bits, PQgetvalue(r.get(), row, 2), sizeof bits);
    bits = be64toh(bits);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    sink += v;
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  if (sink == 1.2345) std::puts("");
  return s;
}

struct ServerRow {
  double groupBy = 0;        // with the server's parallel workers
  double groupBySerial = 0;  // without them
  double run = 0;
  long peakKb = 0;
};

// The company of `n` employees made on the server and timed there.
ServerRow serverRow(const std::string& server, const std::string& binary, long n, int repetitions,
                    const std::string& folder) {
  const std::string database = "scale_" + std::to_string(n);
  const pgbench::Connection admin = pgbench::connect(server);
  pgbench::run(admin.get(), "SET client_min_messages = warning");
  pgbench::run(admin.get(), "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
  pgbench::run(admin.get(), "CREATE DATABASE " + database);
  const std::string uri = pgbench::withDatabase(server, database);
  const auto genStart = Clock::now();
  runCommand({binary, "demo", uri, "--empleados", std::to_string(n)}, true);
  const double genSeconds = std::chrono::duration<double>(Clock::now() - genStart).count();

  ServerRow row;
  {
    const pgbench::Connection c = pgbench::connect(uri);
    pgbench::run(c.get(), "SET client_min_messages = warning");
    timeServerQuery(c.get(), kServerGroupBy);  // warm
    std::vector<double> groupBy, serial, runs;
    for (int r = 0; r < repetitions; ++r) {
      groupBy.push_back(timeServerQuery(c.get(), kServerGroupBy));
      pgbench::run(c.get(), "SET max_parallel_workers_per_gather = 0");
      serial.push_back(timeServerQuery(c.get(), kServerGroupBy));
      pgbench::run(c.get(), "RESET max_parallel_workers_per_gather");
    }
    const std::vector<std::string> args = runArguments(binary, uri, folder + "/out-server-" + std::to_string(n));
    for (int r = 0; r < repetitions; ++r) {
      // As on SQLite: every run writes new figures, starts from no trace and
      // no record of earlier runs, and finds the tables vacuumed.
      pgbench::run(c.get(),
                   "UPDATE EMP SET Procedimto = '2', PORC_RETENCION = floor(random() * 10000) / 100.0; "
                   "UPDATE EMV SET VALOR = floor(random() * 100000)::bigint::text; "
                   "DELETE FROM RRU; DELETE FROM RESULTADOS; DELETE FROM CORRIDAS; "
                   "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebug', 'No'), "
                   "('SRF', 'RetDebugEmp', '') ON CONFLICT (CONCEPTO, CLAVE) DO UPDATE SET VALOR = excluded.VALOR");
      pgbench::run(c.get(), "VACUUM (ANALYZE) EMP, EMV, RRU, RESULTADOS, CORRIDAS, PARAMETROS");
      pgbench::run(c.get(), "CHECKPOINT");
      const Timing t = runCommand(args, true);
      runs.push_back(t.seconds);
      row.peakKb = std::max(row.peakKb, t.maxRssKb);
    }
    row.groupBy = median(groupBy);
    row.groupBySerial = median(serial);
    row.run = median(runs);
  }
  pgbench::run(admin.get(), "DROP DATABASE " + database + " WITH (FORCE)");
  std::fprintf(stderr, "  (company of %ld employees made on the server in %.2f s)\n", n, genSeconds);
  return row;
}

// The server's settings that the figures depend on, in one line.
std::string serverSettings(const std::string& server) {
  const pgbench::Connection c = pgbench::connect(server);
  std::string line = "PostgreSQL " + pgbench::run(c.get(), "SHOW server_version");
  for (const char* name : {"max_parallel_workers_per_gather", "work_mem", "shared_buffers", "fsync"})
    line += std::string(", ") + name + " " + pgbench::run(c.get(), std::string("SHOW ") + name);
  return line;
}

const char* verdict(bool pass) { return pass ? "pass" : "FAIL"; }

// The server's table, then its targets at the largest company.
void serverRows(const std::string& server, const std::string& binary, const std::vector<long>& sizes, int repetitions,
                const std::string& folder) {
  std::printf("\n%s; %u cores; peak MB of the retefuente process (the server's not counted)\n",
              serverSettings(server).c_str(), std::thread::hardware_concurrency());
  std::printf("%9s %9s %9s %9s %10s %8s %8s %8s %8s\n", "empleados", "groupby s", "gby-ser s", "run s", "emp/s",
              "run/gby", "run/gbs", "us/emp", "peak MB");
  std::vector<double> perEmployee;
  ServerRow last;
  for (const long n : sizes) {
    const ServerRow r = serverRow(server, binary, n, repetitions, folder);
    perEmployee.push_back(r.run * 1e6 / static_cast<double>(n));
    std::printf("%9ld %9.3f %9.3f %9.3f %10.0f %8.2f %8.2f %8.1f %8.1f\n", n, r.groupBy, r.groupBySerial, r.run,
                static_cast<double>(n) / r.run, r.run / r.groupBy, r.run / r.groupBySerial, perEmployee.back(),
                static_cast<double>(r.peakKb) / 1024);
    std::fflush(stdout);
    last = r;
  }
  if (sizes.empty()) return;
  const double ratio = last.run / last.groupBy, peakMb = static_cast<double>(last.peakKb) / 1024;
  std::printf("server targets at %ld employees:\n", sizes.back());
  const double serialRatio = last.run / last.groupBySerial;
  std::printf("  run / group by     %8.2f   at most 0.50        %s\n", ratio, verdict(ratio <= 0.5));
  std::printf("  (without parallel workers %.2f: %s)\n", serialRatio, verdict(serialRatio <= 0.5));
  std::printf("  peak memory        %8.1f   under 100 MB        %s\n", peakMb, verdict(peakMb < 100));
  if (perEmployee.size() > 1 && perEmployee.front() > 0) {
    const double change = (perEmployee.back() / perEmployee.front() - 1) * 100;
    std::printf("  us per employee    %+7.0f %%   at most +25 %% (from %ld)  %s\n", change, sizes.front(),
                verdict(change <= 25));
  }
}

// The SQLite table: each company made in a file of `folder` and timed.
void fileRows(const std::string& binary, const std::vector<long>& sizes, int repetitions, const std::string& folder) {
  std::vector<double> perEmployee;  // µs, one per size

  std::printf("%9s %9s %9s %9s %9s %9s %10s %8s %8s %8s %8s %8s %8s\n", "empleados", "floor s", "groupby s", "run s",
              "traced s", "unrec s", "emp/s", "run/flr", "run/gby", "trc/run", "rec/unr", "us/emp", "peak MB");
  for (long n : sizes) {
    const std::string db = folder + "/scale-" + std::to_string(n) + ".db";
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(db + ext);
    const auto genStart = Clock::now();
    runCommand({binary, "demo", db, "--empleados", std::to_string(n)});
    const double genSeconds = std::chrono::duration<double>(Clock::now() - genStart).count();

    platform::Connection conn;
    (void)conn.open(db, platform::Access::ReadWrite);
    exec(conn, "PRAGMA journal_mode=WAL");
    std::vector<double> floor, groupBy, runs, traced, unrecorded;
    long peak = 0;
    for (int r = 0; r < repetitions; ++r) {
      floor.push_back(timeQuery(conn, "SELECT count(*), sum(VALOR) FROM MOVIMIENTOS"));
      groupBy.push_back(timeQuery(conn,
                                  "SELECT m.EMPLEADO, sum(m.VALOR) FROM MOVIMIENTOS m JOIN AGRUPACIONES a "
                                  "ON a.CONCEPTO = m.CONCEPTO WHERE m.FECHA BETWEEN '2013-12-01' AND '2014-11-30' "
                                  "GROUP BY m.EMPLEADO, a.AGRUPACION"));
    }
    auto prepare = [&](const char* debug) {
      exec(conn, "UPDATE EMP SET Procedimto = '2', PORC_RETENCION = abs(random() % 10000) / 100.0");
      exec(conn, "UPDATE EMV SET VALOR = abs(random() % 100000)");
      exec(conn, "DELETE FROM RRU; DELETE FROM RESULTADOS; DELETE FROM CORRIDAS");
      exec(conn, std::string("INSERT OR REPLACE INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', "
                             "'RetDebug', '") +
                     debug + "')");
      // A blank RetDebugEmp (not its default "No") lets RetDebug decide for every employee.
      exec(conn, "INSERT OR REPLACE INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetDebugEmp', '')");
      exec(conn, "PRAGMA wal_checkpoint(TRUNCATE)");
    };
    const std::vector<std::string> runArgs = runArguments(binary, db, folder + "/out-" + std::to_string(n));
    // The recorded and the unrecorded run take turns at going first: on a
    // shared machine the first of two runs in a row is often the slower, and
    // one order kept for every repetition would charge that to one of them.
    auto recorded = [&] {
      prepare("No");
      const Timing t = runCommand(runArgs);
      runs.push_back(t.seconds);
      peak = std::max(peak, t.maxRssKb);
    };
    auto unrecordedRun = [&] {
      prepare("No");
      setenv("RETEFUENTE_SIN_REGISTRO", "1", 1);
      unrecorded.push_back(runCommand(runArgs).seconds);
      unsetenv("RETEFUENTE_SIN_REGISTRO");
    };
    for (int r = 0; r < repetitions; ++r) {
      if (r % 2 == 0) {
        recorded();
        unrecordedRun();
      } else {
        unrecordedRun();
        recorded();
      }
    }
    for (int r = 0; r < repetitions; ++r) {
      prepare("1");
      traced.push_back(runCommand(runArgs).seconds);
    }
    (void)conn.close();

    const double f = median(floor), g = median(groupBy), run = median(runs), tr = median(traced),
                 unrec = median(unrecorded);
    std::printf("%9ld %9.3f %9.3f %9.3f %9.3f %9.3f %10.0f %8.2f %8.2f %8.2f %8.3f %8.1f %8.1f\n", n, f, g, run, tr,
                unrec, static_cast<double>(n) / run, run / f, run / g, tr / run, run / unrec,
                run * 1e6 / static_cast<double>(n), static_cast<double>(peak) / 1024);
    std::fprintf(stderr, "  (company of %ld employees generated in %.2f s)\n", n, genSeconds);
    auto list = [](const std::vector<double>& v) {
      std::string out;
      for (double x : v) out += (out.empty() ? "" : " ") + std::to_string(x).substr(0, 5);
      return out;
    };
    std::fprintf(stderr, "  (recorded runs %s; unrecorded %s)\n", list(runs).c_str(), list(unrecorded).c_str());
    std::fflush(stdout);
    perEmployee.push_back(run * 1e6 / static_cast<double>(n));
  }
  // How far the time per employee moves from the smallest company to the largest.
  if (perEmployee.size() > 1 && perEmployee.front() > 0)
    std::printf("time per employee at %ld against %ld employees: %+.0f %%\n", sizes.back(), sizes.front(),
                (perEmployee.back() / perEmployee.front() - 1) * 100);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = std::filesystem::path(argv[0]).parent_path().parent_path() / "retefuente";
  std::vector<long> sizes = {10000, 30000, 100000};
  int repetitions = 3;
  std::string folder = std::filesystem::temp_directory_path() / "retefuente-bench";
  std::string server;
  bool serverOnly = false;  // the server's rows alone
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--retefuente")
      binary = argv[i + 1];
    else if (opt == "--empleados")
      sizes = parseList(argv[i + 1]);
    else if (opt == "--repeticiones")
      repetitions = std::max(1, std::atoi(argv[i + 1]));
    else if (opt == "--carpeta")
      folder = argv[i + 1];
    else if (opt == "--servidor")
      server = argv[i + 1];
    else if (opt == "--solo-servidor")
      serverOnly = std::string(argv[i + 1]) == "si";
    else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  std::filesystem::create_directories(folder);
  if (!serverOnly) fileRows(binary, sizes, repetitions, folder);
  if (!server.empty()) serverRows(server, binary, sizes, repetitions, folder);
  return 0;
}
