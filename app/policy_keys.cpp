/*
 * Holds the table of policy keys and reads a parameter's text by the kind its key has there. A
 * caller finds the entry with findPolicyKey or walks policyKeys, then hands it with the text to
 * readPolicyValue, which reports what is kept or taken and what is wrong with it. Bad input is
 * reported in the result for the caller to judge. The table is constant and nothing else is
 * shared, so calls do not affect each other.
 */
#include "app/policy_keys.h"

#include <array>
#include <climits>

#include "host/fixed_text.h"
#include "host/utf8_text.h"

namespace app {

namespace {

using K = ValueKind;
using host::NumberFault;

// Columns follow PolicyKey: key, default, kind, width, grouping, notPositiveIs. Numbers have width
// 0, which is not read for them. Keep the array size equal to the rows: a larger one compiles and
// leaves entries with an empty key, which a blank key would then match.
constexpr std::array<PolicyKey, 58> kKeys = {{
    {"RetDebug", "No", K::WholeByte, 0, false},
    {"RetDebugEmp", "No", K::ShortText, 20, false},
    {"RetSemBas", "AG", K::Text, 4, true},
    {"RetSemPen", "AG", K::Text, 4, true},
    {"RetSemPm1Ps1", "No", K::Text, 1, false},
    {"RetSemPm1Ps2", "No", K::Text, 1, false},
    {"RetSemPm1Ps3", "No", K::Text, 1, false},
    {"RetSemDenB", "No", K::Whole, 0, false},
    {"RetDen1Prop", "No", K::Text, 4, false},
    {"RetSemDenP", "No", K::Whole, 0, false},
    {"RetSemDenS", "No", K::Whole, 0, false},
    {"RetNoVerExc", "No", K::Text, 1, false},
    {"RetAgTik", "No", K::Text, 4, true},
    {"RetAgrupa_2", "No", K::Text, 4, true},
    {"RetSinActEMP", "No", K::Text, 1, false},
    {"RetSemPm1Ps4", "No", K::Text, 1, false},
    {"RettopProc1", "No", K::Whole, 0, false, 360},
    {"RetSemNPorc", "No", K::Text, 4, false},
    {"RetTipAu", "No", K::Text, 4, false},
    {"RteAgrup_Cpt_Au", "AG", K::Text, 4, true},
    {"RetFechaCorte", "No", K::Day, 0, false},
    {"RetSinDivDen", "No", K::Text, 1, false},
    {"RteBaseMes", "No", K::ShortText, 4, false},
    {"RetVlrUVT", "No", K::Real, 0, false},
    {"RteTopDias", "No", K::Whole, 0, false},
    {"Prf:TipCld", "No", K::Text, 1, false},
    {"RetTopeExn", "No", K::Real, 0, false},
    {"RetTpTopeExn", "No", K::ShortText, 4, false},
    {"RetTopeExn2", "No", K::RealMul100, 0, false},
    {"RetTipoBaseExn", "No", K::Text, 1, false},
    {"RetExcAnt", "No", K::RealDiv100, 0, false},
    {"PrfAgr_Ded_Sl", "No", K::Text, 4, true},
    {"RetDivTik", "No", K::Real, 0, false},
    {"RetAgBaseTik", "No", K::Text, 4, true},
    {"RetSalTopeBas", "No", K::Text, 20, false},
    {"RetNSalTopeBas", "No", K::Real, 0, false},
    {"RetTopTik", "No", K::RealDiv100, 0, false},
    {"RetSalTopeTik", "No", K::Text, 20, false},
    {"RetNSalTopeTik", "No", K::Real, 0, false},
    {"RetTopeDedObl", "No", K::Text, 1, false},
    {"PrfAgrup_Cpt_Sl", "No", K::Text, 4, true},
    {"Prf:VaribSldObl", "No", K::Text, 35, false},
    {"Prf:Fechaini", "No", K::Day, 0, false},
    {"Prf:Fechafin", "No", K::Day, 0, false},
    {"Prf:NoVerAnt", "No", K::Text, 5, false},
    {"Prf:SldVlrCero", "No", K::Text, 5, false},
    {"Prf:VerPerAct", "No", K::Text, 4, false},
    {"Prf:FechafinN", "No", K::Day, 0, false},
    {"RetNroOtrVar", "No", K::Whole16, 0, false},
    {"RetTopOtrVar", "No", K::Real, 0, false},
    {"RetMnjTopViv", "No", K::ShortText, 4, false},
    {"RetTopViv", "No", K::Real, 0, false},
    {"RetAgrupBaseViv", "No", K::Text, 4, true},
    {"RetTipoTopeSalud", "No", K::ShortText, 4, false},
    {"RetPorcSalud", "No", K::RealDiv100, 0, false},
    {"RetTopeSalud", "No", K::Real, 0, false},
    {"RetBaseMaxSld", "No", K::Text, 1, false},
    {"RetAgrPenVol", "No", K::Text, 4, true},
}};

// The day numbers of dates: 0001-01-01 to 9999-12-31.
constexpr int64_t kFirstDay = 1, kLastDay = 3652059;

// Copies a conversion's fault and value. The 32-bit bounds are filled in only for OutOfRange;
// Whole16 and Day replace them with their own narrower ones.
template <class T>
void fault(PolicyReading& r, host::Converted<T> c) {
  r.fault = c.fault;
  r.taken = static_cast<double>(c.value);
  if (c.fault == NumberFault::OutOfRange) {
    r.low = INT32_MIN;
    r.high = INT32_MAX;
  }
}

}  // namespace

std::span<const PolicyKey> policyKeys() { return kKeys; }

// Capitals count here. The pointer is into the same table policyKeys() gives, and checkGroupings
// relies on that when it compares entries by address.
const PolicyKey* findPolicyKey(std::string_view key) {
  key = host::rtrim(key);
  for (const PolicyKey& k : kKeys)
    if (k.key == key) return &k;
  return nullptr;
}

PolicyReading readPolicyValue(const PolicyKey& key, std::string_view text) {
  PolicyReading r;
  const std::string_view set = host::rtrim(text);
  // Writing the default out counts as not set: No for RetDebug, or AG for RetSemBas. The
  // comparison is exact, so no in small letters counts as set.
  r.set = !set.empty() && set != key.deflt;
  switch (key.kind) {
    case K::Text:
    case K::ShortText:
      // Width counts characters, not bytes, and trailing blanks do not make a text too long. With
      // width 4, SEMANA is marked cut and kept as SEMA.
      r.cut = host::utf8::characterCount(set) > key.width;
      r.kept = std::string(host::rtrim(host::utf8::cut(text, key.width)));
      return r;
    case K::Whole:
    case K::WholeByte:
      fault(r, host::convertWhole(text));
      break;
    case K::Whole16: {
      const host::Converted<int32_t> c = host::convertWhole(text);
      fault(r, c);
      // A value that changes when narrowed to 16 bits is out of range, and taken shows the
      // narrowed one: 70000 gives 4464 (70000 - 65536).
      if (c.value != static_cast<int16_t>(c.value)) {
        r.fault = NumberFault::OutOfRange;
        r.low = INT16_MIN;
        r.high = INT16_MAX;
        r.taken = static_cast<int16_t>(c.value);
      }
      break;
    }
    case K::Day: {
      const host::Converted<int32_t> c = host::convertWhole(text);
      fault(r, c);
      // A number with a fraction still has its whole value checked as a day. 0 passes, as it means
      // not set; -5 becomes NotADate with the range 1 to 3652059. A text that is no number keeps
      // its own fault.
      const bool number = c.fault == NumberFault::None || c.fault == NumberFault::Fraction;
      if ((number && c.value != 0 && (c.value < kFirstDay || c.value > kLastDay)) ||
          c.fault == NumberFault::OutOfRange) {
        r.fault = NumberFault::NotADate;
        r.low = kFirstDay;
        r.high = kLastDay;
      }
      break;
    }
    case K::Real:
      fault(r, host::convertReal(text));
      break;
    case K::RealDiv100:
      fault(r, host::convertRealDiv100(text));
      break;
    case K::RealMul100:
      fault(r, host::convertRealMul100(text));
      break;
  }
  // Applies to RettopProc1 alone: a value of 0 or -10 is taken as 360. Any fault already found
  // stays.
  if (key.notPositiveIs != 0 && !(r.taken > 0)) r.taken = key.notPositiveIs;
  // Comes after the conversions because a default such as No is not a number and would otherwise
  // be reported as a fault on a key nobody set.
  if (!r.set) r.fault = NumberFault::None;
  return r;
}

}  // namespace app
