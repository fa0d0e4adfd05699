// The host's records: the buffers that its files fill and write. Each thread
// that runs the procedure has its own instances (they live in its Host).
// Stored dates arrive as day numbers; texts arrive cut or padded to their
// widths; a NULL column arrives as blanks or 0.
#pragma once

#include <cstdint>
#include <string>

#include "host/fixed_text.h"

namespace host {

// EMP: an employee.
struct EmpRecord {
  FixedText<20> EMPLEADO;
  FixedText<40> APELLIDOS;
  FixedText<40> NOMBRES;
  int32_t F_ANTIGUEDAD = 0;  // hire date, a day number (0 = none)
  FixedText<4> TIPO_NOM;     // payroll type, key of TNM
  FixedText<4> CLASE_NOM;    // second payroll code
  FixedText<1> Procedimto;
  double PORC_RETENCION = 0;   // the withholding percentage
  FixedText<20> CENTRO_COSTO;  // the attribute that follows the percentage
  FixedText<4> TIPO_SALARIO;
  double PRC_PRESTACIONAL = 0;
  FixedText<1> ESTADO;
  FixedText<1> IND_P_LIQ;
};

// PRF: the policy record (the first row counts).
struct PrfRecord {
  FixedText<10> Clase_TImp;
  double Prc_DedObl = 0;
  double Prc_RentaExn = 0;
  double Prc_Exn = 0;
  uint8_t VAR_SALUD = 0;
  uint8_t VAR_VIVIENDA = 0;
};

// VSY: the system values (the first row counts).
struct VsyRecord {
  double SAL_MIN_CONV = 0;
  double SAL_MIN_LEGA = 0;
  double SAL_MIN_EMPR = 0;
  FixedText<4> TIPO_SAL_INT;
  double PRC_PRESTACIONAL = 0;
  double TOPE_BASE = 0;
  double PORC_MAXIMO = 0;
};

// TNM: a payroll type; key TNM:TNMLLAVE is TIPO_NOM.
struct TnmRecord {
  FixedText<4> TIPO_NOM;
  FixedText<40> NOMBRE;
};

// CPT: the run's current concept. Its code is a text up to its end (no
// padding), as the parameter reads pass it.
struct CptRecord {
  std::string CONCEPTO;
  std::string NOMBRE;
};

// TIM: a row of a tax table, as the tax-table lookup leaves it.
struct TimRecord {
  FixedText<10> CLASE;
  double DESDE = 0;
  double HASTA = 0;
  double VAR1 = 0;  // marginal rate in percent
  double VAR2 = 0;  // UVT to subtract
  double VAR3 = 0;  // UVT to add
};

// EMV: an employee variable; key EMV:EMVLLAVE is (EMPLEADO, VARIABLE).
struct EmvRecord {
  FixedText<20> EMPLEADO;
  FixedText<20> VARIABLE;
  FixedText<255> VALOR;
  FixedText<20> CENTRO_COSTO;
};

}  // namespace host
