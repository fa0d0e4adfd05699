// The system's print service, as the printer reaches it.
//
// A job is handed to CUPS' `lp`, started directly (posix_spawnp, an argument
// vector, never a shell), so that a printer or file name is never read as a
// command: `lp [-d DEVICE] -n COPIES -- FILE`. lp's own messages go to
// standard error. The job fails when lp cannot be started (no print service
// installed) or ends with a status other than 0 (an unknown printer, no
// scheduler); the file is left where it is either way.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct PrintResult {
  bool ok = false;
  std::string error;  // why the job failed, in the user's terms
};

// Sends `file` to the print service: to `device` (its default printer when
// empty), `copies` copies (at least 1).
PrintResult sendToPrintService(const std::string& device, int copies, const std::string& file);

// The printer the print service uses when none is named: LPDEST, then
// PRINTER, then the "Default" line of ~/.cups/lpoptions or
// /etc/cups/lpoptions; empty when none is set (lp then asks the scheduler).
std::string defaultPrinterName();

// What the print service says of a printer's name. NoService when it
// cannot be asked: lpstat cannot be run, or its scheduler is not running.
enum class PrinterKnown { Known, Unknown, NoService };
struct PrinterLookup {
  PrinterKnown answer = PrinterKnown::NoService;
  std::vector<std::string> known;  // the destinations it knows (lpstat -e), when it is running
};
// Asks the print service (`lpstat -r`, then `lpstat -e`, started like lp and
// read in the C locale, whose words do not change) whether `printer` is one
// of its destinations; names compare without regard to case, as CUPS
// compares them.
PrinterLookup lookUpPrinter(const std::string& printer);

// Copies a file byte for byte; false with the reason in `error`.
bool copyFileBytes(const std::string& from, const std::string& to, std::string& error);

}  // namespace platform
