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

// Copies a file byte for byte; false with the reason in `error`.
bool copyFileBytes(const std::string& from, const std::string& to, std::string& error);

}  // namespace platform
