// Times the report engine on a big run: the page images written while the
// detail lines print (the preview PDF drawn from them alongside, on the
// engine's renderer thread), then what the preview still has to do.
//
//   report_bench [--empleados N] [--conservar]
//
// N detail lines (100,000 unless told, about 2,300 pages) of the run's own
// report layout, every field filled and changing from line to line, through
// the platform's report engine, as the procedure prints them. Shows pages per
// second of the page images (and the CPU time of the printing thread alone,
// the report's share of a run), the time the preview waits for the renderer
// after the last page, the sizes written, and the memory in use at a tenth,
// at half and at the end of the lines, which stays flat. When the lines come
// faster than the renderer draws (here, not in a run) the printing waits for
// it. --conservar keeps the output folder (its name is shown).
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/day_number.h"
#include "host/globals.h"
#include "output/report.h"
#include "platform/database/schema.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/platform_host.h"
#include "run/state.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// CPU seconds of the calling thread so far.
double threadCpu() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Resident memory now, in MiB.
double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

uintmax_t folderBytes(const std::string& folder) {
  uintmax_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// Fills the fields of line i as the calculation leaves them (storing a
// report field formats it).
void fill(srfsm::Run& run, int i) {
  char code[24];
  std::snprintf(code, sizeof code, "E%07d", i);
  run.EMP.EMPLEADO = code;
  run.EMP.F_ANTIGUEDAD = *host::parseIsoDate("2005-01-01") + i % 3000;
  run.LOC.APENMB = "APELLIDO" + std::to_string(i % 977) + " NOMBRE" + std::to_string(i % 131);
  run.LOC.PROCEDIMTO = "1";
  run.LOC.PROCEDIMTO2 = "2";
  run.RPT.RFTE_ANT = (i % 2000) / 100.0;
  run.RPT.RFTE_ACT = (i % 1900) / 100.0;
  run.RPT.BASEDEV = 6000000.0 + i * 37.25;
  run.RPT.SALARIO = 1000000.0 + i * 6.5;
  run.RPT.BASEDED = 480000.0 + i;
  run.RPT.DED_OBL = 80000.0 + i % 1000;
  run.RPT.SLR_EXN = 250000.0 + i % 5000;
  run.RPT.DEDUCIBLE = (i % 4) * 100000.0;
  run.RPT.BASESAL = 40000.0 + i % 700;
  run.RPT.DED_SAL = 4000.0 + i % 70;
  run.RPT.BASE = (i % 7) == 0 ? 0 : 95.0 + (i % 500) / 10.0;
  run.RPT.DENOM_1 = 6;
  run.RPT.DENOM_3 = 5 + (i % 2) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  int employees = 100000;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--empleados") == 0 && i + 1 < argc) {
      employees = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--conservar") == 0) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: report_bench [--empleados N] [--conservar]\n");
      return 2;
    }
  }

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/report-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string database = folder + "/nomina.db";
  {
    platform::Connection db;
    (void)db.open(database, platform::Access::Create);
    platform::createSchema(db);
    (void)db.exec("INSERT INTO CPT VALUES ('SRF', 'RETENCION SEMESTRAL')");
  }

  platform::Answers answers;
  answers.imprimir = false;
  platform::PlatformHost host(database, answers);
  host::bindHost(&host);
  srfsm::Run run(host);
  host::GLO.EMPRESA = "EMPRESA DE PRUEBA S.A.";
  host::GLO.TIPO_NOM = "01";
  host::GLO.CLASE_NOM = "1";
  host::GLO.FECHA = *host::parseIsoDate("2014-07-01");
  host::GLO.HORA = (9 * 3600 + 30 * 60) * 100 + 1;
  host::GLO.USUARIO = "admin";
  host::GLO.ANO = "2014";
  host::GLO.MES = "06";
  host::GLO.PRD = "02";
  host::SYF.TMPFILE = folder + "/salida";
  run.RetVlrUVT = 27485;

  // The fields alone, to tell the calculation's share from the report's.
  const Clock::time_point fillStart = Clock::now();
  const double fillCpuStart = threadCpu();
  for (int i = 1; i <= employees; ++i) fill(run, i);
  const double fillSeconds = seconds(fillStart);
  const double fillCpu = threadCpu() - fillCpuStart;

  host::ReportEngine& report = host.report();
  const double before = residentMiB();
  const Clock::time_point start = Clock::now();
  const double cpuStart = threadCpu();
  report.open(srfsm::reportLayout(run));
  report.directToPageQueue();
  double atTenth = 0, atHalf = 0;
  for (int i = 1; i <= employees; ++i) {
    fill(run, i);
    srfsm::printDetailLine(run);
    if (i == employees / 10) atTenth = residentMiB();
    if (i == employees / 2) atHalf = residentMiB();
  }
  report.endReport();
  const double wmfSeconds = seconds(start);
  const double wmfCpu = threadCpu() - cpuStart;
  const size_t pages = report.pageQueue().size();
  const std::string pageFolder = std::filesystem::path(report.pageQueue().front()).parent_path();
  const uintmax_t wmfBytes = folderBytes(pageFolder);
  const double afterPages = residentMiB();

  const Clock::time_point pdfStart = Clock::now();
  report.preview();
  const double pdfSeconds = seconds(pdfStart);
  const double afterPdf = residentMiB();
  const uintmax_t pdfBytes = std::filesystem::file_size(folder + "/salida.pdf");
  report.close();
  report.emptyPageQueue();

  std::printf("lines: %d, pages: %zu\n", employees, pages);
  std::printf("page images: %.2f s with the fields filled, %.0f pages/s; filling alone %.2f s; %.1f MB written\n",
              wmfSeconds, static_cast<double>(pages) / wmfSeconds, fillSeconds, static_cast<double>(wmfBytes) / 1e6);
  std::printf(
      "printing thread CPU: %.2f s with the fields filled, filling alone %.2f s; the report's own work "
      "%.2f s, %.0f pages/s\n",
      wmfCpu, fillCpu, wmfCpu - fillCpu, static_cast<double>(pages) / (wmfCpu - fillCpu));
  std::printf("preview PDF: %.2f s after the last page; lines to PDF %.2f s; %.1f MB\n", pdfSeconds,
              wmfSeconds + pdfSeconds, static_cast<double>(pdfBytes) / 1e6);
  std::printf("memory in use (MiB): before %.1f, a tenth %.1f, half %.1f, end of lines %.1f, after the PDF %.1f\n",
              before, atTenth, atHalf, afterPages, afterPdf);
  for (const std::string& p : host.problems()) std::printf("problem: %s\n", p.c_str());

  host::bindHost(nullptr);
  if (keep) {
    std::printf("kept: %s\n", folder.c_str());
  } else {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  return 0;
}
