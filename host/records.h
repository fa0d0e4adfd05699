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

// A cap of the law, in UVT of the year in which the percentage is applied.
struct LeyTope {
  bool present = false;   // false: the version has no such cap
  double PORCENTAJE = 0;  // a percentage; 0 = the cap has none
  double UVT = 0;
  FixedText<1> PERIODO;  // "M" a month, "A" a year
};

// LEY: the law in force for the run, chosen by the application from the
// calculation date (or forced) before it calls the procedure. A blank
// record, or LEY "2014", is version 2014: the caps come from the policy
// parameters and nothing below is read.
struct LeyRecord {
  FixedText<4> LEY;                 // the version's code; blank = version 2014
  FixedText<40> NORMA;              // the law it implements, "Ley 2277 de 2022"
  int32_t DESDE = 0;                // the version's first calculation date, a day number
  FixedText<10> CLASE_TIM;          // the tax-table class of the year of application
  int32_t APLICA_DESDE = 0;         // the first day on which the new percentage applies
  FixedText<1> RETENCION_MINIMA;    // "S": the minimum withholding is in force (recorded, not computed)
  FixedText<1> SALUD_ANO_ANTERIOR;  // "S": health contributions are the previous year's total / 12
  LeyTope RENTA_EXENTA_25;
  LeyTope TOPE_GLOBAL;
  LeyTope PENSION_VOLUNTARIA_AFC;
  LeyTope DEPENDIENTES;
  LeyTope MEDICINA_PREPAGADA;
  LeyTope INTERESES_VIVIENDA;
  LeyTope ALIMENTACION;
  LeyTope ALIMENTACION_SALARIO;

  // A version after 2014: its caps, table class and rules are read.
  bool later() const { return !LEY.blank() && !LEY.isExactly("2014"); }
  // The class of the tax table the base is looked up in: the year of
  // application's under a later version, the policy's under version 2014.
  const FixedText<10>& taxTableClass(const PrfRecord& prf) const { return later() ? CLASE_TIM : prf.Clase_TImp; }
};

}  // namespace host
