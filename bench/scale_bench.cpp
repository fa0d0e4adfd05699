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
//   scale_bench [--retefuente PATH] [--empleados 10000,30000,100000]
//               [--repeticiones 3] [--carpeta DIR]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

Timing runCommand(const std::vector<std::string>& args) {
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
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
    std::fprintf(stderr, "command failed (status %d): %s ...\n", status, args[0].c_str());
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

}  // namespace

int main(int argc, char** argv) {
  std::string binary = std::filesystem::path(argv[0]).parent_path().parent_path() / "retefuente";
  std::vector<long> sizes = {10000, 30000, 100000};
  int repetitions = 3;
  std::string folder = std::filesystem::temp_directory_path() / "retefuente-bench";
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
    else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  std::filesystem::create_directories(folder);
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
    const std::vector<std::string> runArgs = {binary,
                                              "run",
                                              db,
                                              "--desde",
                                              "2013-12-01",
                                              "--hasta",
                                              "2014-11-30",
                                              "--ano",
                                              "2014",
                                              "--destino",
                                              "Archivo",
                                              "--salida",
                                              folder + "/out-" + std::to_string(n),
                                              "--no-imprimir",
                                              "--sigue-mostrando",
                                              "si"};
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
    std::fflush(stdout);
    perEmployee.push_back(run * 1e6 / static_cast<double>(n));
  }
  // How far the time per employee moves from the smallest company to the largest.
  if (perEmployee.size() > 1 && perEmployee.front() > 0)
    std::printf("time per employee at %ld against %ld employees: %+.0f %%\n", sizes.back(), sizes.front(),
                (perEmployee.back() / perEmployee.front() - 1) * 100);
  return 0;
}
