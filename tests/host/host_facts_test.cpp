#include "host/host_facts.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// SYF:DESTINO as the procedure reads it: 'Disco' with regard to case, the
// others without; trailing blanks never count, leading ones always do.
TEST(Destinations, EachIsComparedAsTheProcedureReadsIt) {
  struct Case {
    const char* destino;
    Destination d;
    bool want;
  };
  const Case cases[] = {
      {"Disco", Destination::Disco, true},       {"Disco    ", Destination::Disco, true},
      {"disco", Destination::Disco, false},      {"DISCO", Destination::Disco, false},
      {" Disco", Destination::Disco, false},     {"Archivo", Destination::Archivo, true},
      {"ARCHIVO  ", Destination::Archivo, true}, {"archivos", Destination::Archivo, false},
      {"metafile", Destination::MetaFile, true}, {"MetaFile", Destination::Archivo, false},
      {"", Destination::Pantalla, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isDestination(c.destino, c.d), c.want)
        << "'" << c.destino << "' as " << kDestinations[static_cast<size_t>(c.d)];
}

}  // namespace
}  // namespace host
