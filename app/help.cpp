// The help texts of `retefuente --help` and `retefuente COMMAND --help`,
// each written in platform/texts/.
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/demo_company.h"
#include "platform/texts/command_line.h"
#include "platform/texts/demo.h"
#include "platform/texts/import_dialects.h"
#include "platform/texts/init.h"
#include "platform/texts/ley.h"
#include "platform/texts/plantilla.h"
#include "platform/texts/revisar.h"
#include "platform/texts/run.h"
#include "platform/texts/servidor.h"
#include "platform/texts/traza.h"
#include "platform/texts/verificar.h"

#ifndef RETEFUENTE_VERSION
// A fallback for builds that do not define the macro; the #ifndef lets a definition from the build
// settings win.
#define RETEFUENTE_VERSION "0"
#endif

namespace app {

std::string overviewHelp() { return texts::overviewHelp(RETEFUENTE_VERSION); }

// The match is exact and case-sensitive, so "Run" finds nothing. A new command needs its own line
// here, or its help comes back empty.
std::string commandHelp(std::string_view command) {
  if (command == "run") return texts::runHelp();
  if (command == "init") return texts::initHelp();
  // The limit is passed in from the constant that bounds employee codes, 999999, so changing it
  // there also reaches this text.
  if (command == "demo") return texts::demoHelp(kMaxDemoEmployees);
  if (command == "import") return texts::importHelp();
  if (command == "plantilla") return texts::plantillaHelp();
  if (command == "verificar") return texts::verificarHelp();
  if (command == "traza") return texts::trazaHelp();
  if (command == "uvt") return texts::uvtHelp();
  if (command == "revisar") return texts::revisarHelp();
  if (command == "aprobar") return texts::aprobarHelp();
  if (command == "descartar") return texts::descartarHelp();
  if (command == "historial") return texts::historialHelp();
  if (command == "copiar") return texts::copyHelp();
  // An empty string means that the command has no help text; the caller has to test for it, as
  // nothing is thrown.
  return {};
}

}  // namespace app
