// Policy parameters: every key the run reads, with its default text, its
// conversion and the value of the calculation state that holds it, as one
// table (parameters.cpp).
//
// A parameter is read as text through VARCPTGEN with the key, the default
// twice and the concept code; a parameter the concept does not define comes
// back as its default ("No", or "AG" for the three grouping keys), which
// every conversion treats as not set: 0 for numbers, "N" for one-letter
// switches, "No" padded for longer texts. There is no error path.
//
// A numeric parameter whose text is not a number of its kind (not a plain
// decimal, more than 36 digits, a fraction where a whole number is read) or
// is beyond its kind's range (the 32-bit whole, the 16 bits of RetNroOtrVar,
// a day number of no date) is converted all the same, as stored policies
// rely on, and told to the host (Host::parameterNotice) with the value
// taken. The default and a blank text are a parameter not set, never told.
// RetDebug's whole number keeps its low 8 bits by design: any 32-bit whole
// is a number of its kind.
//
// Groups: A at the start of the run, B once after the date check, C and D
// per employee, E by the routine that uses the value, each time it runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/number_text.h"
#include "run/state.h"

namespace srfsm {

enum class P : uint8_t {
  // A
  RetDebug,
  RetDebugEmp,
  // B
  RetSemBas,
  RetSemPen,
  RetSemPm1Ps1,
  RetSemPm1Ps2,
  RetSemPm1Ps3,
  RetSemDenB,
  RetDen1Prop,
  RetSemDenP,
  RetSemDenS,
  RetNoVerExc,
  RetAgTik,
  RetAgrupa_2,
  // C
  RetSinActEMP,
  RetSemPm1Ps4,
  RettopProc1,
  // D
  RetSemNPorc,
  RetTipAu,
  RteAgrup_Cpt_Au,
  RetFechaCorte,
  RetSinDivDen,
  RteBaseMes,
  RetVlrUVT,
  RteTopDias,
  Prf_TipCld,
  // E
  RetTopeExn,
  RetTpTopeExn,
  RetTopeExn2,
  RetTipoBaseExn,
  RetExcAnt,
  PrfAgr_Ded_Sl,
  RetDivTik,
  RetAgBaseTik,
  RetSalTopeBas,
  RetNSalTopeBas,
  RetTopTik,
  RetSalTopeTik,
  RetNSalTopeTik,
  RetTopeDedObl,
  PrfAgrup_Cpt_Sl,
  Prf_VaribSldObl,
  Prf_Fechaini,
  Prf_Fechafin,
  Prf_NoVerAnt,
  Prf_SldVlrCero,
  Prf_VerPerAct,
  Prf_FechafinN,
  RetNroOtrVar,
  RetTopOtrVar,
  RetMnjTopViv,
  RetTopViv,
  RetAgrupBaseViv,
  RetTipoTopeSalud,
  RetPorcSalud,
  RetTopeSalud,
  RetBaseMaxSld,
  RetAgrPenVol,  // read only under a version of the law after 2014
  count
};

// What a conversion made of a text: nothing to tell (a text kind, or a
// number of its kind), or the fault, the kind's range and the value held.
struct Reading {
  host::NumberFault fault = host::NumberFault::None;
  int64_t low = 0, high = 0;
  double taken = 0;
};

struct ParameterEntry {
  P id;
  char group;  // 'A' to 'E'
  std::string_view key;
  std::string_view deflt;
  bool tabcCode;      // passes characters 6 to 9 of GLO:TAB_C instead of the concept code
  bool explicitZero;  // passes the optional last argument as 0
  Reading (*store)(Run& run, std::string_view text);  // conversion into the holder
};

// The entry of a parameter.
const ParameterEntry& parameter(P id);

// Reads one parameter through VARCPTGEN and stores it, converted, in its
// holder; a text that is not a number of its kind is told to the host.
void readParameter(Run& run, P id);

// Reads every parameter of a group, in the order of the table.
void readGroup(Run& run, char group);

// Characters 6 to 9 of GLO:TAB_C := the first four characters of the
// concept code, padded with blanks.
void copyConceptToTabC(Run& run);

// Mode S: RteBaseMes, trailing blanks removed, is "S" without regard to case.
inline bool modeS(const Run& run) { return run.RteBaseMes.is("S"); }

}  // namespace srfsm
