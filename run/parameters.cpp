/*
 * Reads the policy parameters from the host as text and stores each in its Run field, converted to
 * that field's type. One table drives the work: readGroup walks the rows of a group, and
 * readParameter fetches the text and runs the row's own setter. A setter stores a value even when
 * the text is faulty and returns a Reading, from which tell sends the host a notice if the
 * parameter was really set. copyConceptToTabC fills the part of TAB_C that serves some rows as
 * their lookup code.
 */
#include "run/parameters.h"

#include <array>
#include <cstdint>
#include <string>

#include "host/fixed_text.h"
#include "host/number_text.h"
#include "host/utf8_text.h"

namespace srfsm {
namespace {

using host::NumberFault;

constexpr int64_t kWholeLow = INT32_MIN, kWholeHigh = INT32_MAX;
// The day numbers of dates: 0001-01-01 to 9999-12-31.
constexpr int64_t kFirstDay = 1, kLastDay = 3652059;

// Builds the Reading of a whole number. `taken` is the value the run goes on with, so a notice can
// show it beside the faulty text. Only an out-of-range number carries limits; other faults leave
// both at 0.
Reading told(host::Converted<int32_t> c, double taken) {
  if (c.fault == NumberFault::None) [[likely]]
    return {};
  if (c.fault == NumberFault::OutOfRange) return {c.fault, kWholeLow, kWholeHigh, taken};
  return {c.fault, 0, 0, taken};
}

// The holder is overwritten before the fault is looked at, so a faulty text never leaves the
// previous value in place.
Reading whole(int32_t& holder, std::string_view t) {
  const host::Converted<int32_t> c = host::convertWhole(t);
  holder = c.value;
  return told(c, holder);
}

// A day number: 0 is no day set; any other that is no date is told.
Reading day(int32_t& holder, std::string_view t) {
  const host::Converted<int32_t> c = host::convertWhole(t);
  holder = c.value;
  // A number with a fraction still has a day to check against the calendar. If that day is in
  // range, the reading falls through to told() and is reported as a fraction, not as a bad date.
  const bool number = c.fault == NumberFault::None || c.fault == NumberFault::Fraction;
  // A number too large for 32 bits is also reported as no date, so the notice gives the day limits
  // and not the 32-bit ones. The holder keeps the number all the same: 3652060 is told as NotADate
  // with limits 1 and 3652059, and stays stored as 3652060.
  if ((number && c.value != 0 && (c.value < kFirstDay || c.value > kLastDay)) || c.fault == NumberFault::OutOfRange)
    return {NumberFault::NotADate, kFirstDay, kLastDay, static_cast<double>(holder)};
  return told(c, holder);
}

Reading real(double& holder, host::Converted<double> c) {
  holder = c.value;
  if (c.fault == NumberFault::None) [[likely]]
    return {};
  return {c.fault, 0, 0, holder};
}

// Each row: id, group, key, default, TAB_C code, explicit 0, conversion into
// the holder.
#define TEXT(holder)               \
  [](Run& r, std::string_view t) { \
    r.holder = t;                  \
    return Reading{};              \
  }
// Each use makes a lambda without captures that names one Run field, which lets a table row carry
// its own setter.
#define WHOLE(holder) [](Run& r, std::string_view t) { return whole(r.holder, t); }
#define DAY(holder) [](Run& r, std::string_view t) { return day(r.holder, t); }
#define REAL(holder) [](Run& r, std::string_view t) { return real(r.holder, host::convertReal(t)); }
// The scaling is part of the conversion, so the stored figure and the one in a notice are both the
// scaled one.
#define REAL_DIV100(holder) [](Run& r, std::string_view t) { return real(r.holder, host::convertRealDiv100(t)); }
#define REAL_MUL100(holder) [](Run& r, std::string_view t) { return real(r.holder, host::convertRealMul100(t)); }

// Rows must stand in the order of the enum P, because parameter() uses the id as an index. The
// order within a group is also the order of reading, which matters where two rows store into the
// same field.
const std::array<ParameterEntry, static_cast<size_t>(P::count)> kTable = {{
    // The trace switch keeps the low 8 bits of the whole number (so 256 is
    // off): any 32-bit whole is a number of its kind.
    {P::RetDebug, 'A', "RetDebug", "No", false, false,
     [](Run& r, std::string_view t) {
       const host::Converted<int32_t> c = host::convertWhole(t);
       r.traceSwitch = static_cast<uint8_t>(c.value & 0xFF);
       // A notice shows the 32-bit number, not the 8 bits kept in traceSwitch.
       return told(c, c.value);
     }},
    {P::RetDebugEmp, 'A', "RetDebugEmp", "No", false, false, TEXT(RetDebugEmp)},

    {P::RetSemBas, 'B', "RetSemBas", "AG", false, false, TEXT(RetSemBas)},
    {P::RetSemPen, 'B', "RetSemPen", "AG", false, false, TEXT(RetSemPen)},
    {P::RetSemPm1Ps1, 'B', "RetSemPm1Ps1", "No", false, false, TEXT(RetSemPm1Ps1)},
    {P::RetSemPm1Ps2, 'B', "RetSemPm1Ps2", "No", false, false, TEXT(RetSemPm1Ps2)},
    {P::RetSemPm1Ps3, 'B', "RetSemPm1Ps3", "No", false, false, TEXT(RetSemPm1Ps3)},
    {P::RetSemDenB, 'B', "RetSemDenB", "No", false, false, WHOLE(PrfDenomina_1)},
    {P::RetDen1Prop, 'B', "RetDen1Prop", "No", false, false, TEXT(PrfDen1Prop)},
    {P::RetSemDenP, 'B', "RetSemDenP", "No", false, false, WHOLE(PrfDenomina_2)},
    {P::RetSemDenS, 'B', "RetSemDenS", "No", false, false, WHOLE(PrfDenomina_3)},
    {P::RetNoVerExc, 'B', "RetNoVerExc", "No", false, false, TEXT(RetNoVerExc)},
    {P::RetAgTik, 'B', "RetAgTik", "No", false, false, TEXT(RetAgTik)},
    {P::RetAgrupa_2, 'B', "RetAgrupa_2", "No", false, false, TEXT(RetAgrupa_2)},

    // PrfSinActEMPOrg keeps the value as read, before the cycle changes it.
    {P::RetSinActEMP, 'C', "RetSinActEMP", "No", false, false,
     [](Run& r, std::string_view t) {
       r.PrfSinActEMP = t;
       r.PrfSinActEMPOrg = r.PrfSinActEMP;
       return Reading{};
     }},
    {P::RetSemPm1Ps4, 'C', "RetSemPm1Ps4", "No", false, false, TEXT(PrfPm1Ps4)},
    {P::RettopProc1, 'C', "RettopProc1", "No", false, false,
     [](Run& r, std::string_view t) {
       Reading read = whole(r.RettopProc1, t);
       // Zero and negative numbers become 360. A text of -5 is a valid whole number, so it is
       // replaced without a notice; when the text was faulty, the next line makes the notice show
       // the 360 in use.
       if (r.RettopProc1 <= 0) r.RettopProc1 = 360;
       read.taken = r.RettopProc1;
       return read;
     }},

    {P::RetSemNPorc, 'D', "RetSemNPorc", "No", false, false, TEXT(RetSemNPorc)},
    {P::RetTipAu, 'D', "RetTipAu", "No", false, false, TEXT(RetTipAu)},
    {P::RteAgrup_Cpt_Au, 'D', "RteAgrup_Cpt_Au", "AG", false, false, TEXT(RteAgrup_Cpt_Au)},
    {P::RetFechaCorte, 'D', "RetFechaCorte", "No", false, false, DAY(PrfFechaCorte)},
    {P::RetSinDivDen, 'D', "RetSinDivDen", "No", false, false, TEXT(RetSinDivDen)},
    {P::RteBaseMes, 'D', "RteBaseMes", "No", false, false, TEXT(RteBaseMes)},
    {P::RetVlrUVT, 'D', "RetVlrUVT", "No", false, false, REAL(RetVlrUVT)},
    {P::RteTopDias, 'D', "RteTopDias", "No", false, false, WHOLE(RteTopDias)},
    {P::Prf_TipCld, 'D', "Prf:TipCld", "No", false, false, TEXT(Prf_TipCld)},

    {P::RetTopeExn, 'E', "RetTopeExn", "No", false, false, REAL(PrfTopeExn)},
    {P::RetTpTopeExn, 'E', "RetTpTopeExn", "No", false, false, TEXT(RetTpTopeExn)},
    {P::RetTopeExn2, 'E', "RetTopeExn2", "No", false, false, REAL_MUL100(PrfTopeExn2)},
    {P::RetTipoBaseExn, 'E', "RetTipoBaseExn", "No", false, false, TEXT(RetTipoBaseExn)},
    {P::RetExcAnt, 'E', "RetExcAnt", "No", false, false, REAL_DIV100(PrfRetExcAnt)},
    {P::PrfAgr_Ded_Sl, 'E', "PrfAgr_Ded_Sl", "No", false, false, TEXT(PrfAgr_Ded_Sl)},
    {P::RetDivTik, 'E', "RetDivTik", "No", false, false, REAL(RetDivTik)},
    {P::RetAgBaseTik, 'E', "RetAgBaseTik", "No", false, false, TEXT(RetAgBaseTik)},
    {P::RetSalTopeBas, 'E', "RetSalTopeBas", "No", false, true, TEXT(RetSalTopeBas)},
    {P::RetNSalTopeBas, 'E', "RetNSalTopeBas", "No", true, true, REAL(RetNSalTopeBas)},
    {P::RetTopTik, 'E', "RetTopTik", "No", false, false, REAL_DIV100(RetTopTik)},
    {P::RetSalTopeTik, 'E', "RetSalTopeTik", "No", false, true, TEXT(RetSalTopeTik)},
    {P::RetNSalTopeTik, 'E', "RetNSalTopeTik", "No", true, true, REAL(RetNSalTopeTik)},
    {P::RetTopeDedObl, 'E', "RetTopeDedObl", "No", false, false, TEXT(RetTopeDedObl)},
    {P::PrfAgrup_Cpt_Sl, 'E', "PrfAgrup_Cpt_Sl", "No", false, false, TEXT(PrfAgrup_Cpt_Sl)},
    {P::Prf_VaribSldObl, 'E', "Prf:VaribSldObl", "No", false, false, TEXT(Prf_VaribSldObl)},
    {P::Prf_Fechaini, 'E', "Prf:Fechaini", "No", false, false, DAY(Prf_Fechaini)},
    {P::Prf_Fechafin, 'E', "Prf:Fechafin", "No", false, false, DAY(Prf_Fechafin)},
    {P::Prf_NoVerAnt, 'E', "Prf:NoVerAnt", "No", false, false, TEXT(Prf_NoVerAnt)},
    {P::Prf_SldVlrCero, 'E', "Prf:SldVlrCero", "No", false, false, TEXT(Prf_SldVlrCero)},
    {P::Prf_VerPerAct, 'E', "Prf:VerPerAct", "No", false, false, TEXT(Prf_VerPerAct)},
    // Replaces the end of the health window.
    {P::Prf_FechafinN, 'E', "Prf:FechafinN", "No", false, false, DAY(Prf_Fechafin)},
    // Kept in 16 bits.
    {P::RetNroOtrVar, 'E', "RetNroOtrVar", "No", false, false,
     [](Run& r, std::string_view t) {
       const host::Converted<int32_t> c = host::convertWhole(t);
       // The narrowing keeps the low 16 bits: 40000 becomes 40000 - 65536 = -25536. The comparison
       // below catches this and reports the 16-bit limits with -25536 as the value taken, ahead of
       // any fault of the 32-bit conversion.
       r.RetNroOtrVar = static_cast<int16_t>(c.value);
       if (c.value != r.RetNroOtrVar)
         return Reading{NumberFault::OutOfRange, INT16_MIN, INT16_MAX, static_cast<double>(r.RetNroOtrVar)};
       return told(c, r.RetNroOtrVar);
     }},
    {P::RetTopOtrVar, 'E', "RetTopOtrVar", "No", false, false, REAL(PrfTopOtrVar)},
    {P::RetMnjTopViv, 'E', "RetMnjTopViv", "No", false, false, TEXT(RetMnjTopViv)},
    {P::RetTopViv, 'E', "RetTopViv", "No", false, false, REAL(PrfTopViv)},
    {P::RetAgrupBaseViv, 'E', "RetAgrupBaseViv", "No", false, false, TEXT(RetAgrupBaseViv)},
    {P::RetTipoTopeSalud, 'E', "RetTipoTopeSalud", "No", false, false, TEXT(RetTipoTopeSalud)},
    {P::RetPorcSalud, 'E', "RetPorcSalud", "No", false, false, REAL_DIV100(RetPorcSalud)},
    {P::RetTopeSalud, 'E', "RetTopeSalud", "No", false, false, REAL(RetTopeSalud)},
    {P::RetBaseMaxSld, 'E', "RetBaseMaxSld", "No", false, false, TEXT(RetBaseMaxSld)},
    // The grouping of the voluntary pension contributions and AFC savings.
    {P::RetAgrPenVol, 'E', "RetAgrPenVol", "No", false, false, TEXT(RetAgrPenVol)},
}};

#undef TEXT
#undef WHOLE
#undef DAY
#undef REAL
#undef REAL_DIV100
#undef REAL_MUL100

}  // namespace

const ParameterEntry& parameter(P id) { return kTable[static_cast<size_t>(id)]; }

namespace {
// The default and a blank text are a parameter not set.
[[gnu::noinline]] void tell(Run& run, const ParameterEntry& e, std::string_view code, std::string_view text,
                            const Reading& read) {
  // Trailing blanks are dropped for this test only; the notice carries the text as it was read.
  // The default "No" is no number, so without the return a numeric parameter nobody set could
  // raise a notice. The match is exact otherwise: "no" is not the default "No".
  const std::string_view set = host::rtrim(text);
  if (set.empty() || set == e.deflt) return;
  run.host.parameterNotice({code, e.key, text, read.fault, read.low, read.high, read.taken});
}
}  // namespace

// Storing comes before telling because the value taken is known only once the setter has run.
void readParameter(Run& run, P id) {
  const ParameterEntry& e = parameter(id);
  // Rows marked for TAB_C are looked up by the four characters after its first five, the others by
  // the current concept's code. The result for the marked rows thus depends on what TAB_C holds at
  // the time of the call.
  const std::string_view code =
      e.tabcCode ? host::utf8::characters(run.GLO.TAB_C.full(), 5, 4) : std::string_view(run.CPT.CONCEPTO);
  // An empty optional and a flag of 0 are passed as different things, so the rows without an
  // explicit 0 must not be given one.
  const std::optional<uint8_t> flag = e.explicitZero ? std::optional<uint8_t>(0) : std::nullopt;
  const std::string text = run.host.VARCPTGEN(e.key, e.deflt, e.deflt, code, flag);
  const Reading read = e.store(run, text);
  if (read.fault != host::NumberFault::None) [[unlikely]]
    tell(run, e, code, text, read);
}

void readGroup(Run& run, char group) {
  // Prf:FechafinN stands after Prf:Fechafin in the table and stores into the same field, so its
  // value is the one that remains after group E. A letter that no row has reads nothing.
  for (const ParameterEntry& e : kTable)
    if (e.group == group) readParameter(run, e.id);
}

// Puts the concept's code into the same four characters of TAB_C that readParameter takes out, and
// keeps the text on both sides of them.
void copyConceptToTabC(Run& run) {
  const std::string_view tabc = run.GLO.TAB_C.full();
  const host::utf8::Prefix code = host::utf8::prefix(run.CPT.CONCEPTO, 4);
  // The new text is built apart because tabc is a view of the field that the last line overwrites.
  std::string changed(host::utf8::cut(tabc, 5));
  changed.append(run.CPT.CONCEPTO, 0, code.bytes);
  // Padding counts characters while the append above counts bytes. In UTF-8 "AÑO" is 4 bytes but 3
  // characters, so it gets one blank; counting bytes would add none and shift the rest of TAB_C. A
  // code longer than four characters is cut to four, so the count is never negative.
  changed.append(4 - code.characters, ' ');
  changed.append(host::utf8::characters(tabc, 9, tabc.size()));
  run.GLO.TAB_C = changed;
}

}  // namespace srfsm
