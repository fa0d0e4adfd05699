// The run's fast paths on a PostgreSQL server, side by side with the
// server's own queries on the same data in the same invocation:
//   floor      SELECT count(*), sum(VALOR) FROM MOVIMIENTOS
//   group by   one query summing every grouping of every employee over the
//              window, with the server's parallel workers (its default) and
//              without them (as SQLite's single-threaded GROUP BY)
//   read N     every employee's movements read ahead in code order (COPY
//              binary over key ranges) on N connections, as the run takes
//              them (pg_movement_stream.h)
//   each 4     the same through a statement per employee, pipelined, on 4
//              connections: the way for a selection not in code order
//   write      every employee's row and variable written in batches of 100,
//              4 in flight (pg_batch_writer.h), untraced and with 20 lines
// Times are medians; µs per employee; peak memory of this process.
//
//   scripts/pg_server.sh run build/bench/pg_stream_bench [--empleados 10000,100000]
//                                                        [--repeticiones 3]
// (the companies, 200 movements an employee, are generated on the server
// with generate_series in a database of their own, dropped at the end).
#include <libpq-fe.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/database/pg_batch_writer.h"
#include "platform/database/pg_movement_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// PQconnectdb hands back a connection object even when the attempt failed, and the error text is
// read from it, so the pointer owns it before the status is checked.
Connection connect(const std::string& uri) {
  Connection c(PQconnectdb(uri.c_str()), &PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK) {
    std::fprintf(stderr, "pg_stream_bench: %s", PQerrorMessage(c.get()));
    std::exit(1);
  }
  return c;
}

// PQexec sends the whole string as one query and keeps only the last result. Several statements in
// one string share an implicit transaction, so commands that refuse to run inside one (VACUUM,
// CREATE DATABASE, DROP DATABASE) each need a call of their own. The result is fetched whole
// before this returns, so a timed query includes the transfer of all its rows. An SQL null also
// comes back as "".
std::string run(PGconn* c, const std::string& sql) {
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql.c_str()), &PQclear);
  const ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "pg_stream_bench: %s  in: %s\n", PQerrorMessage(c), sql.c_str());
    std::exit(1);
  }
  return st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

// The server's URI with its database replaced (the server script's URIs
// name it in their path: postgresql:///postgres?host=...).
std::string withDatabase(const std::string& uri, const std::string& database) {
  const size_t slash = uri.find('/', std::string("postgresql://").size());
  const size_t query = uri.find('?', slash);
  return uri.substr(0, slash + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

double seconds(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Calls `f` once per repetition and takes the middle of the sorted times; an even count gives the
// upper of the two middle ones (4 runs: the third fastest). `repetitions` must be at least 1,
// which main ensures.
double median(int repetitions, const std::function<void()>& f) {
  std::vector<double> t(static_cast<size_t>(repetitions));
  for (double& s : t) s = seconds(f);
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Must build the same codes as the lpad expressions in generate: 7 gives E000007 in both. The zero
// padding keeps the list in the order of the "C" collation, which reading by key ranges relies on.
// The two agree up to 999,999 employees; beyond that lpad cuts the number to six characters.
std::vector<std::string> codes(long n) {
  std::vector<std::string> all;
  char buf[24];
  for (long e = 1; e <= n; ++e) {
    std::snprintf(buf, sizeof buf, "E%06ld", e);
    all.emplace_back(buf);
  }
  return all;
}

// Rebuilds all the tables for `n` employees, so each company size starts without the rows and
// writes of the one before.
void generate(PGconn* c, long n) {
  run(c, "DROP TABLE IF EXISTS MOVIMIENTOS, AGRUPACIONES, EMP, EMV, RRU");
  run(c,
      "CREATE TABLE MOVIMIENTOS (FILA bigint GENERATED ALWAYS AS IDENTITY, EMPLEADO bpchar COLLATE \"C\" DEFAULT '', "
      "CONCEPTO bpchar COLLATE \"C\" DEFAULT '', FECHA date, VALOR double precision, CANTIDAD double precision)");
  run(c,
      "CREATE TABLE AGRUPACIONES (AGRUPACION bpchar COLLATE \"C\" DEFAULT '', CONCEPTO bpchar COLLATE \"C\" "
      "DEFAULT '', PRIMARY KEY (AGRUPACION, CONCEPTO))");
  // A concept can belong to several groupings: C01 is in G1 (c = g) and in G3 and G7 (c + g
  // divisible by 4). The benchmark's join therefore counts one movement once for each grouping
  // that holds its concept.
  run(c,
      "INSERT INTO AGRUPACIONES SELECT 'G' || g, 'C' || lpad(c::text, 2, '0') FROM generate_series(1, 8) g, "
      "generate_series(1, 25) c WHERE (c + g) % 4 = 0 OR c = g");
  // Each employee gets 8 movements of each of 25 concepts. For e = 5, k = 10 the concept is C11
  // and the day offset (370 + 5) % 365 = 10, so 2013-12-11. Offsets run from 0 to 364, which keeps
  // every date inside the window of the GROUP BY. The ORDER BY loads the rows in code order.
  run(c,
      "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) SELECT 'E' || lpad(e::text, 6, '0'), "
      "'C' || lpad((k % 25 + 1)::text, 2, '0'), DATE '2013-12-01' + (k * 37 + e) % 365, "
      "round((random() * 2000000)::numeric, 2)::float8, (k % 30)::float8 FROM generate_series(1, " +
          std::to_string(n) + ") e, generate_series(0, 199) k ORDER BY 1, 2, 3");
  // The included columns let a read in key order be answered from the index alone.
  run(c,
      "CREATE INDEX MOVIMIENTOS_EMP_CPT_FECHA ON MOVIMIENTOS (EMPLEADO, CONCEPTO NULLS FIRST, FECHA NULLS FIRST, "
      "FILA) INCLUDE (VALOR, CANTIDAD)");
  // Index-only scans skip the table just for pages that vacuum has marked all-visible, and the
  // planner needs fresh statistics after the load.
  run(c, "VACUUM (ANALYZE) MOVIMIENTOS");
  run(c,
      "CREATE TABLE EMP (FILA bigint GENERATED ALWAYS AS IDENTITY, EMPLEADO bpchar COLLATE \"C\" DEFAULT '' PRIMARY "
      "KEY, Procedimto bpchar COLLATE \"C\" DEFAULT '', PORC_RETENCION double precision)");
  run(c,
      "INSERT INTO EMP (EMPLEADO, Procedimto, PORC_RETENCION) SELECT 'E' || lpad(e::text, 6, '0'), '1', 0 "
      "FROM generate_series(1, " +
          std::to_string(n) + ") e");
  run(c,
      "CREATE TABLE EMV (EMPLEADO bpchar COLLATE \"C\" DEFAULT '', VARIABLE bpchar COLLATE \"C\" DEFAULT '', "
      "VALOR bpchar COLLATE \"C\" DEFAULT '', CENTRO_COSTO bpchar COLLATE \"C\" DEFAULT '', "
      "PRIMARY KEY (EMPLEADO, VARIABLE))");
  run(c,
      "CREATE TABLE RRU (ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, TEXTO bpchar COLLATE \"C\" "
      "DEFAULT '', CORRIDA bigint, EMPLEADO bpchar COLLATE \"C\" DEFAULT '')");
  run(c, "VACUUM (ANALYZE) EMP");
}

// Reads every employee's movements as the run takes them; their count.
long readAll(const std::string& uri, const std::vector<std::string>& all, platform::PgStreamOptions options) {
  // A new stream for each call, so starting it is part of the time measured.
  auto stream = platform::PgMovementStream::start(uri, all, options);
  platform::EmployeeMovements m;
  long movements = 0;
  for (size_t p = 0; p < all.size(); ++p) {
    // Employees are taken strictly in list order, position and code together; false ends the
    // benchmark with the stream's own message.
    if (!stream->take(p, all[p], m)) {
      std::fprintf(stderr, "pg_stream_bench: %s\n", stream->failure().c_str());
      std::exit(1);
    }
    movements += static_cast<long>(m.movements.size());
  }
  return movements;
}

void writeAll(const std::string& uri, const std::vector<std::string>& all, int lines, int salt) {
  platform::PgBatchWriter w(uri, salt, {});
  const std::string line = "linea de traza con texto de unos ochenta caracteres ........................";
  for (const std::string& code : all) {
    w.beginEmployee(code);
    w.updateEmployee(salt * 0.25, "2");
    w.putVariable(code, "SALUD", std::to_string(salt), "CC");
    for (int l = 0; l < lines; ++l) w.addTraceLine(line);
    w.keep();
  }
  // finish is inside the timed call, so batches still in flight are counted; anything it returns
  // means a batch was lost.
  if (!w.finish().empty()) {
    std::fprintf(stderr, "pg_stream_bench: a batch was not written\n");
    std::exit(1);
  }
}

// Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a later row of the
// table also carries the peak of the sizes before it.
long peakMb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {10000, 100000};
  int repetitions = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--empleados" && i + 1 < argc) {
      sizes.clear();
      std::stringstream list(argv[++i]);
      for (std::string s; std::getline(list, s, ',');) sizes.push_back(std::atol(s.c_str()));
    } else if (opt == "--repeticiones" && i + 1 < argc) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: pg_stream_bench [--empleados 10000,100000] [--repeticiones 3]\n");
      return 2;
    }
  }
  const char* server = std::getenv("RETEFUENTE_PG_URI");
  if (server == nullptr) {
    std::fprintf(stderr, "pg_stream_bench: no server; run it under scripts/pg_server.sh run\n");
    return 2;
  }
  // The process id keeps simultaneous runs from using the same database.
  const std::string database = "pg_stream_bench_" + std::to_string(getpid());
  // Stays connected to the original database, because a session cannot drop the one it is in.
  Connection admin = connect(server);
  run(admin.get(), "CREATE DATABASE " + database);
  const std::string uri = withDatabase(server, database);
  {
    Connection c = connect(uri);
    // Silences the notices of DROP TABLE IF EXISTS when the tables are not there yet.
    run(c.get(), "SET client_min_messages = warning");
    std::printf("server %s, max_parallel_workers_per_gather %s, work_mem %s, shared_buffers %s, %u cores\n",
                run(c.get(), "SHOW server_version").c_str(),
                run(c.get(), "SHOW max_parallel_workers_per_gather").c_str(), run(c.get(), "SHOW work_mem").c_str(),
                run(c.get(), "SHOW shared_buffers").c_str(), std::thread::hardware_concurrency());
    std::printf("µs per employee; 200 movements an employee; medians of %d\n", repetitions);
    std::printf("%9s %8s %9s %9s %8s %8s %8s %8s %8s %8s %8s %7s\n", "empleados", "floor", "groupby", "groupby0",
                "read 1", "read 2", "read 4", "each 4", "write", "write20", "read4/gb", "peak MB");
    const std::string groupBy =
        "SELECT m.EMPLEADO, sum(m.VALOR) FROM MOVIMIENTOS m JOIN AGRUPACIONES a ON a.CONCEPTO = m.CONCEPTO "
        "WHERE m.FECHA BETWEEN '2013-12-01' AND '2014-11-30' GROUP BY m.EMPLEADO, a.AGRUPACION";
    // Counts on through both write timings and all sizes, so no value of it repeats.
    int salt = 0;
    for (const long n : sizes) {
      const double generated = seconds([&] { generate(c.get(), n); });
      const std::vector<std::string> all = codes(n);
      // 0.5 s for 10,000 employees gives 50 µs.
      auto perEmployee = [&](double s) { return s * 1e6 / static_cast<double>(n); };
      const double floor = median(repetitions, [&] { run(c.get(), "SELECT count(*), sum(VALOR) FROM MOVIMIENTOS"); });
      const double gb = median(repetitions, [&] { run(c.get(), groupBy); });
      // Holds for this session alone, and is reset below so that the next size's first GROUP BY
      // has its parallel workers again.
      run(c.get(), "SET max_parallel_workers_per_gather = 0");
      const double gb0 = median(repetitions, [&] { run(c.get(), groupBy); });
      run(c.get(), "RESET max_parallel_workers_per_gather");
      double read[3];
      const size_t lanes[3] = {1, 2, 4};
      for (int k = 0; k < 3; ++k)
        read[k] = median(repetitions, [&] { readAll(uri, all, {platform::PgStreamOptions::Way::Ranges, lanes[k]}); });
      const double each = median(repetitions, [&] {
        readAll(uri, all, {platform::PgStreamOptions::Way::PerEmployee, 4});
      });
      const double write = median(repetitions, [&] { writeAll(uri, all, 0, ++salt); });
      const double traced = median(repetitions, [&] { writeAll(uri, all, 20, ++salt); });
      // read4/gb divides the time on 4 connections by that of the parallel GROUP BY: below 1 the
      // stream is the faster.
      std::printf("%9ld %8.1f %9.1f %9.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.2f %7ld\n", n, perEmployee(floor),
                  perEmployee(gb), perEmployee(gb0), perEmployee(read[0]), perEmployee(read[1]), perEmployee(read[2]),
                  perEmployee(each), perEmployee(write), perEmployee(traced), read[2] / gb, peakMb());
      std::fprintf(stderr, "  (company of %ld employees generated in %.1f s)\n", n, generated);
      std::fflush(stdout);
    }
  }
  // `c` is closed by now; FORCE ends any other session still in the database, which would
  // otherwise block the drop.
  run(admin.get(), "DROP DATABASE " + database + " WITH (FORCE)");
  return 0;
}
