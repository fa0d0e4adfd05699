// The calculation state: everything that one call of the procedure owns and
// every routine of the run shares. At entry every text is blank, every number
// 0 and the trace switch off; nothing of it survives the call.
//
// Values are of five kinds: run-level values, per-employee parameter values,
// working values (REAL values whose system names end in $, LONG values whose
// names end in #, here without the mark), LOC values and the report fields
// RPT. Working values and report fields are not cleared between employees
// except where the employee cycle clears them: a value that no routine sets
// for the current employee keeps the previous employee's value, and the trace
// shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/fixed_text.h"
#include "host/globals.h"
#include "host/host.h"
#include "host/number_text.h"
#include "host/report_field.h"

namespace srfsm {

using host::FixedText;
using host::ReportField;
using host::ShortText;

// The pictures of the report fields: width, decimals, blank when zero.
namespace pictures {
inline constexpr host::Picture Percentage{7, 2};                   // RFTE_ANT, RFTE_ACT
inline constexpr host::Picture Months{7, 2};                       // DENOM_1, DENOM_3
inline constexpr host::Picture Amount13{13, 2};                    // SALARIO, SLR_EXN
inline constexpr host::Picture Whole12{12, 0};                     // DEDUCIBLE, DED_OBL, DED_SAL
inline constexpr host::Picture SignedBlank14{14, 2, false, true};  // BASE, BASEDEV, BASEDED, BASESAL
}  // namespace pictures

struct LocValues {
  int32_t F_INI = 0;  // start of the period, a day number
  int32_t F_FIN = 0;  // end of the period and of every accumulation window
  int32_t DIASLAB = 0;
  FixedText<1> PROCEDIMTO;
  FixedText<1> PROCEDIMTO2;
  FixedText<30> APENMB;
  double BASEVLR = 0;
  uint8_t MOVDEN = 0;
  uint8_t MOVDENSAL = 0;
  double SALARIO = 0;
};

struct RptFields {
  ReportField DENOM_1{pictures::Months};
  ReportField DENOM_3{pictures::Months};
  ReportField SALARIO{pictures::Amount13};
  ReportField SLR_EXN{pictures::Amount13};
  ReportField DEDUCIBLE{pictures::Whole12};
  ReportField DED_OBL{pictures::Whole12};
  ReportField DED_SAL{pictures::Whole12};
  ReportField BASE{pictures::SignedBlank14};
  ReportField BASEDEV{pictures::SignedBlank14};
  ReportField BASEDED{pictures::SignedBlank14};
  ReportField BASESAL{pictures::SignedBlank14};
  ReportField RFTE_ANT{pictures::Percentage};
  ReportField RFTE_ACT{pictures::Percentage};
};

struct Run {
  explicit Run(host::Host& h)
      : host(h), EMP(h.EMP), PRF(h.PRF), VSY(h.VSY), TNM(h.TNM), CPT(h.CPT), TIM(h.TIM), EMV(h.EMV), LEY(h.LEY) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The host and the records of the calling thread.
  host::Host& host;
  host::EmpRecord& EMP;
  host::PrfRecord& PRF;
  host::VsyRecord& VSY;
  host::TnmRecord& TNM;
  host::CptRecord& CPT;
  host::TimRecord& TIM;
  host::EmvRecord& EMV;
  host::LeyRecord& LEY;  // the law in force (run/law.h)
  host::GloValues& GLO = host::GLO;
  host::SyfValues& SYF = host::SYF;

  // ---- Run-level values
  uint8_t traceSwitch = 0;  // tracing is on when not 0
  bool tracing() const { return traceSwitch != 0; }
  ShortText<20> RetDebugEmp;
  int32_t employeeCount = 0;  // employees that reached the report
  std::string policySql;      // the two SQL texts (at most host::kMaxSqlText characters each)
  std::string employeeSql;
  std::unique_ptr<host::TextFile> textFile;  // the text output file (export, page index)

  LocValues LOC;
  RptFields RPT;

  // ---- Policy parameters, group B (once per run)
  FixedText<4> RetSemBas;
  FixedText<4> RetSemPen;
  FixedText<1> RetSemPm1Ps1;
  FixedText<1> RetSemPm1Ps2;
  FixedText<1> RetSemPm1Ps3;
  int32_t PrfDenomina_1 = 0;
  FixedText<4> PrfDen1Prop;
  int32_t PrfDenomina_2 = 0;
  int32_t PrfDenomina_3 = 0;
  FixedText<1> RetNoVerExc;
  FixedText<4> RetAgTik;
  FixedText<4> RetAgrupa_2;
  // Group C (each employee past the hire-date check)
  FixedText<1> PrfSinActEMP;
  FixedText<4> PrfSinActEMPOrg;
  FixedText<1> PrfPm1Ps4;
  int32_t RettopProc1 = 0;
  // Group D (each employee past the first rule for procedure 1)
  FixedText<4> RetSemNPorc;
  FixedText<4> RetTipAu;
  FixedText<4> RteAgrup_Cpt_Au;
  int32_t PrfFechaCorte = 0;
  FixedText<1> RetSinDivDen;
  ShortText<4> RteBaseMes;
  double RetVlrUVT = 0;
  int32_t RteTopDias = 0;
  FixedText<1> Prf_TipCld;
  // Group E (read by the routines that use them)
  double PrfTopeExn = 0;
  ShortText<4> RetTpTopeExn;
  double PrfTopeExn2 = 0;
  FixedText<1> RetTipoBaseExn;
  double PrfRetExcAnt = 0;
  FixedText<4> PrfAgr_Ded_Sl;
  double RetDivTik = 0;
  FixedText<4> RetAgBaseTik;
  FixedText<20> RetSalTopeBas;
  double RetNSalTopeBas = 0;
  double RetTopTik = 0;
  FixedText<20> RetSalTopeTik;
  double RetNSalTopeTik = 0;
  FixedText<1> RetTopeDedObl;
  FixedText<4> PrfAgrup_Cpt_Sl;
  FixedText<35> Prf_VaribSldObl;
  int32_t Prf_Fechaini = 0;
  int32_t Prf_Fechafin = 0;
  FixedText<5> Prf_NoVerAnt;
  FixedText<5> Prf_SldVlrCero;
  FixedText<4> Prf_VerPerAct;
  int16_t RetNroOtrVar = 0;
  double PrfTopOtrVar = 0;
  ShortText<4> RetMnjTopViv;
  double PrfTopViv = 0;
  FixedText<4> RetAgrupBaseViv;
  ShortText<4> RetTipoTopeSalud;
  double RetPorcSalud = 0;
  double RetTopeSalud = 0;
  FixedText<1> RetBaseMaxSld;
  FixedText<4> RetAgrPenVol;

  // ---- Working values
  // Window and divisors
  double f_I = 0;  // start day of the accumulation window, a day number held as a REAL
  double f_F = 0;  // end day given to PROPDENO
  double Denom_1 = 0;
  double DENOM_2 = 0;
  double Denom_3 = 0;
  double DENOMG = 0;
  double DIAS = 0;
  double Meses = 0;
  double Denombase11 = 0;
  double Denombase21 = 0;
  double Denom11 = 0;
  double Denom12 = 0;
  double Denom21 = 0;
  double Denom22 = 0;
  int32_t DiaAus = 0;
  int32_t ERR = 0;  // the employee's result: 0 fine, 1 or more no result
  // Accumulated income
  double W_VLRAG2 = 0;
  double W_VLR11 = 0;
  double W_VLR12 = 0;
  int32_t SalIntegral = 0;
  double PrcPrestacional = 0;
  double totalEarnings = 0;  // the income grouping's sum over the window, before any division
  // Mandatory deductions
  double wDedObl = 0;
  double wDedObl11 = 0;
  double wDedObl12 = 0;
  double TopeDedObl = 0;
  double MxmObl11 = 0;
  double MxmObl12 = 0;
  // Health deductions
  double wDed = 0;
  double wDed11 = 0;
  double wDed12 = 0;
  // Exempt income
  double wPrcExn = 0;
  double wPrcExn11 = 0;
  double wPrcExn12 = 0;
  double wDedTIKtotal = 0;
  double BaseExn = 0;
  double BaseExn11 = 0;
  double BaseExn12 = 0;
  double SalExcento = 0;
  double SalExcento11 = 0;
  double SalExcento12 = 0;
  double basecomparar = 0;
  // Voluntary pension contributions and AFC savings (versions after 2014)
  double voluntary = 0;        // monthly, capped
  double voluntaryWindow = 0;  // the grouping's sum over the window
  // Food tickets
  double wDedTIK = 0;
  double DivisorTiket = 0;
  double wBaseTIK = 0;
  double TopBase = 0;
  double TopTik = 0;
  // Health deductible and divisor 3
  double wDedsld = 0;
  int32_t moverden3 = 0;
  // Deductible variables
  double DedSld = 0;
  double DedViv = 0;
  double wVivieda = 0;
  double DedOtrVar = 0;
  double MaxSalud = 0;
  // Tax table
  double VlrExceso = 0;
  double wBaseconvertir = 0;
  double BaseTabla = 0;
  int32_t w_TImp = 0;
  double Impuesto = 0;
  double VlrRFT = 0;
  double marginalRate = 0;
  double uvtDiscount = 0;
  double uvtAddition = 0;
  double rate = 0;
};

}  // namespace srfsm
