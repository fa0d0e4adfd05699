// SRFSM: the add-on's only export. One call is one run of the semiannual
// withholding calculation, from the destination dialog to the preview.
//
// The frame binds to the calling thread's host, sets up a clean calculation
// state, asks for the destination, prepares the printer, the progress window,
// the export file and the report, runs the calculation, and then finishes the
// report (page images, preview, printing) and releases everything.
//
// Two calls on two threads of one process would share the host's GLO: and
// SYF: globals; they therefore run one after the other.
#include <exception>
#include <mutex>
#include <string>

#include "cycle/employee_cycle.h"
#include "host/day_number.h"
#include "host/host.h"
#include "host/host_facts.h"
#include "output/export_file.h"
#include "output/report.h"
#include "run/state.h"

namespace srfsm {
namespace {

std::mutex gOneRunAtATime;

// Hundredths of a second since midnight, plus 1, in whole seconds.
int32_t timeOfDay() { return (host::timeOfDayNow() - 1) / 100 * 100 + 1; }

bool destinationIs(const Run& run, host::Destination d) { return host::isDestination(run.SYF.DESTINO.full(), d); }

void runProcedure(host::Host& h) {
  // The thread's records and a clean calculation state.
  Run run(h);
  run.textFile = h.newTextFile();

  // The request and response flags, today's date and time, the process name.
  h.GLOBALREQUEST = 0;
  h.GLOBALRESPONSE = 0;
  run.GLO.FECHA = host::todayDayNumber();
  run.GLO.HORA = timeOfDay();
  run.SYF.PROCESO = "SRFS1";

  // The destination dialog; a cancel leaves at once.
  h.O_GETDEV();
  if (h.GLOBALRESPONSE != host::kDialogConfirmed) return;
  h.GLOBALREQUEST = 0;
  h.GLOBALRESPONSE = 0;

  // The printer: 'Disco' prints into SYF:TMPFILE on SYF:GENPRINT.
  host::Printer& printer = h.printer();
  if (destinationIs(run, host::Destination::Disco)) {
    run.SYF.SAVPRINTER = printer.device();
    printer.setDevice(run.SYF.GENPRINT.trimmed());
    printer.setPrintToFile(true);
    printer.setPrintFileName(run.SYF.TMPFILE.trimmed());
  }
  printer.setCopies(run.SYF.NCOPIAS);

  // The progress window.
  h.progressOpen("Generando Reporte");
  h.progressUserText("");

  host::ReportEngine& report = h.report();
  const bool archivo = destinationIs(run, host::Destination::Archivo);
  try {
    // Export file, report, user font, landscape, page queue.
    if (archivo) openExportFile(run);
    report.open(reportLayout(run));
    if (run.SYF.SLCFONT)
      report.setFont(
          host::Font{std::string(run.SYF.TYPEFACE.trimmed()), run.SYF.FONTSIZE, run.SYF.FONTCOLOR, run.SYF.FONTSTYLE});
    if (run.SYF.LANDSCAPE) report.setLandscape(kLandscapeBodyHeight);
    report.directToPageQueue();

    // The calculation.
    calculationRun(run);

    // The last page, page images, preview.
    report.endReport();
    if (destinationIs(run, host::Destination::MetaFile)) copyPageImages(run);
    if (report.preview()) report.markForPrint();
  } catch (const host::ApplicationEnded&) {
    // The user ended the application at a stop message: no preview and no
    // printing; what was written is kept and everything is released.
  }

  // Export file, report (printed when marked), printer.
  if (archivo) closeExportFile(run);
  report.close();
  printer.setDevice(run.SYF.SAVPRINTER.trimmed());
  printer.setPrintToFile(false);

  // The exit path.
  report.emptyPageQueue();
  h.progressClose();
}

}  // namespace
}  // namespace srfsm

extern "C" void SRFSM(void) {
  host::Host* h = host::boundHost();
  if (h == nullptr) return;
  std::lock_guard<std::mutex> oneRun(srfsm::gOneRunAtATime);
  try {
    srfsm::runProcedure(*h);
  } catch (const std::exception& e) {
    // Nothing may escape the add-on's boundary: the host hears of it.
    h->messageBox("SRFSM", std::string("Error interno del calculo: ") + e.what(), host::Icon::Exclamation,
                  host::Buttons::Ok);
  }
}
