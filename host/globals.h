// The host's shared globals GLO: and SYF:. They are single values for the
// whole process (not per thread), set by the application before it calls the
// procedure and read or written by the procedure.
#pragma once

#include <cstdint>
#include <string>

#include "host/fixed_text.h"

namespace host {

struct GloValues {
  int32_t F_I = 0;       // start of the period, a day number (0 = not set)
  int32_t F_F = 0;       // end of the period, a day number (0 = not set)
  std::string FILTRADO;  // extra SQL condition chosen by the user
  FixedText<20> TAB_C;   // characters 6 to 9 receive the concept code
  FixedText<100> EMPRESA;
  FixedText<4> ANO;
  FixedText<2> MES;
  FixedText<2> PRD;
  FixedText<4> TIPO_NOM;
  FixedText<4> CLASE_NOM;
  FixedText<30> USUARIO;
  int32_t FECHA = 0;  // today, a day number
  int32_t HORA = 0;   // time of day in hundredths of a second since midnight, plus 1
};

struct SyfValues {
  FixedText<9> DESTINO;
  FixedText<60> TMPFILE;  // output path without extension
  FixedText<30> GENPRINT;
  FixedText<30> SAVPRINTER;
  int16_t NCOPIAS = 1;
  uint8_t SLCFONT = 0;
  uint8_t LANDSCAPE = 0;
  FixedText<20> TYPEFACE;
  int32_t FONTSIZE = 0;
  int32_t FONTCOLOR = 0;
  int32_t FONTSTYLE = 0;
  FixedText<25> PROCESO;
  FixedText<4> ANO;
  FixedText<60> CNFOPCION;
};

// One instance in the process (host/globals.cpp).
extern GloValues GLO;
extern SyfValues SYF;

}  // namespace host
