// The policy parameters' conversions on any texts. The input is split at
// line breaks into texts; a host answers every VARCPTGEN with the next text
// (round the list), and the run reads the five groups of parameters, so that
// every entry of the parameter table converts a fuzzed text into its holder.
// Each text also goes through the host's conversions directly.
//
// Properties besides not crashing:
// - a text that is not a plain decimal number converts to 0 in every way;
// - every conversion gives a finite number; a whole number stays in 32 bits;
// - a decimal written as text reads back as the same decimal;
// - realText() of a converted REAL is plain decimal text (no exponent, no
//   trailing zeros after the point, at most 15 significant digits) that
//   reads back within the 15th digit;
// - RettopProc1 is never 0 or less after its read; the trace switch keeps
//   the low 8 bits of RetDebug's whole number;
// - each conversion's fault agrees with the text: none for a plain decimal
//   (a whole number without a fraction, within 32 bits, for the whole
//   kind), "not a number" or "too many digits" (value 0) otherwise;
// - a numeric parameter whose text is not a plain decimal is told to the
//   host with its key, its text and a fault, unless the text is blank or the
//   default; a text parameter never is.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/decimal.h"
#include "host/fixed_text.h"
#include "host/number_text.h"
#include "run/parameters.h"
#include "run/state.h"
#include "tests/fuzz/fuzz_input.h"

namespace host {
// The process-wide globals, which the host platform defines in the program.
GloValues GLO;
SyfValues SYF;
}  // namespace host

namespace {

using fuzz::visible;

// A host that answers parameter reads from the fuzzer's texts; nothing else
// is called by the parameter reads.
class TextHost : public host::Host {
 public:
  std::vector<std::string> texts;
  size_t next = 0;
  std::map<std::string, std::string, std::less<>> answered;  // key -> the text given
  struct Told {
    std::string text;
    host::NumberFault fault;
  };
  std::map<std::string, Told, std::less<>> told;  // key -> what the notice said

  std::string VARCPTGEN(std::string_view key, std::string_view, std::string_view, std::string_view,
                        std::optional<uint8_t>) override {
    const std::string t = texts.empty() ? std::string() : texts[next++ % texts.size()];
    answered[std::string(key)] = t;
    return t;
  }
  void parameterNotice(const host::ParameterNotice& n) override {
    FUZZ_CHECK(told.emplace(std::string(n.key), Told{std::string(n.text), n.fault}).second, std::string(n.key));
  }

  host::Status selectEmployees(std::string_view) override { unused(); }
  bool nextEmployee() override { unused(); }
  host::Status updateEmployee() override { unused(); }
  host::Status selectPolicy(std::string_view) override { unused(); }
  bool nextPolicy() override { unused(); }
  host::Status getEmployeeVariable() override { unused(); }
  host::Status addEmployeeVariable() override { unused(); }
  host::Status putEmployeeVariable() override { unused(); }
  host::Status getPayrollType() override { unused(); }
  host::Status addTraceLine(std::string_view) override { unused(); }
  double O_SALPRO(std::string_view, std::string_view, std::string_view, std::string_view, double, int32_t,
                  uint8_t) override {
    unused();
  }
  double O_REVAPE(std::string_view, int32_t, int32_t, std::string_view, uint8_t) override { unused(); }
  double LEERESSO_P(std::string_view, std::string_view, uint8_t, uint8_t) override { unused(); }
  double LEERVRBTRB(uint8_t) override { unused(); }
  uint8_t O_TABIMP(std::string_view, double) override { unused(); }
  std::string FNSQLFMT(std::string_view) override { unused(); }
  void O_GETDEV() override { unused(); }
  void progressOpen(std::string_view) override { unused(); }
  void progressUserText(std::string_view) override { unused(); }
  void progressClose() override { unused(); }
  host::Button messageBox(std::string_view, std::string_view, host::Icon, host::Buttons) override { unused(); }
  host::StopAnswer stopMessage(std::string_view) override { unused(); }
  void setClipboard(std::string_view) override { unused(); }
  host::ReportEngine& report() override { unused(); }
  host::Printer& printer() override { unused(); }
  std::unique_ptr<host::TextFile> newTextFile() override { unused(); }
  host::Status copyFile(std::string_view, std::string_view) override { unused(); }

 private:
  [[noreturn]] static void unused() {
    std::fprintf(stderr, "the parameter reads called a host operation other than VARCPTGEN\n");
    std::abort();
  }
};

// Significant digits of a plain decimal text: without sign, point, leading
// and trailing zeros.
size_t significantDigits(const std::string& t) {
  std::string d;
  for (char c : t)
    if (c >= '0' && c <= '9') d.push_back(c);
  const size_t first = d.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  const size_t last = d.find_last_not_of('0');
  return last - first + 1;
}

bool plainDecimal(const std::string& t) {
  size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  if (i >= t.size()) return false;
  bool point = false, digits = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.') {
      if (point || !digits) return false;
      point = true;
    } else if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else {
      return false;
    }
  }
  if (point && (t.back() == '0' || t.back() == '.')) return false;
  return digits;
}

void checkConversions(const std::string& t) {
  const std::optional<host::Decimal> d = host::Decimal::parse(t);
  const double real = host::textToReal(t);
  const int32_t whole = host::textToWhole(t);
  const double div100 = host::textToRealDiv100(t);
  const double mul100 = host::textToRealMul100(t);
  FUZZ_CHECK(std::isfinite(real) && std::isfinite(div100) && std::isfinite(mul100), visible(t));
  const host::NumberFault faults[] = {host::convertReal(t).fault, host::convertWhole(t).fault,
                                      host::convertRealDiv100(t).fault, host::convertRealMul100(t).fault};
  if (!d) {
    FUZZ_CHECK(real == 0 && whole == 0 && div100 == 0 && mul100 == 0, visible(t));
    // Only a plain decimal text of too many digits has the shape of a number.
    static const std::regex shape(" *[+-]?[0-9]*\\.?[0-9]* *");
    const bool plainShape = std::regex_match(t, shape) && t.find_first_of("0123456789") != std::string::npos;
    for (host::NumberFault f : faults)
      FUZZ_CHECK(f == (plainShape ? host::NumberFault::TooManyDigits : host::NumberFault::NotANumber), visible(t));
    return;
  }
  FUZZ_CHECK(faults[0] == host::NumberFault::None && faults[2] == host::NumberFault::None &&
                 faults[3] == host::NumberFault::None,
             visible(t));
  const int64_t cut = d->truncated();
  const bool fits = cut >= INT32_MIN && cut <= INT32_MAX;
  const host::NumberFault wholeFault =
      !fits ? host::NumberFault::OutOfRange
            : (*d == host::Decimal::fromInteger(cut) ? host::NumberFault::None : host::NumberFault::Fraction);
  FUZZ_CHECK(faults[1] == wholeFault, visible(t));
  const std::optional<host::Decimal> again = host::Decimal::parse(d->text());
  FUZZ_CHECK(again && *again == *d, visible(t) + " -> " + d->text());

  const std::string shown = host::realText(real);
  FUZZ_CHECK(plainDecimal(shown) && significantDigits(shown) <= 15, visible(t) + " -> " + shown);
  // A decimal text of more than 36 digits is no number: a REAL of 1e35 or more
  // is written with more digits than that, so only smaller ones read back.
  if (std::fabs(real) >= 1e35) return;
  const double back = host::textToReal(shown);
  FUZZ_CHECK(std::fabs(back - real) <= std::fabs(real) * 1e-14, visible(t) + " -> " + shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextHost h;
  const std::string all(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0;;) {
    const size_t eol = all.find('\n', start);
    h.texts.push_back(all.substr(start, eol == std::string::npos ? std::string::npos : eol - start));
    if (eol == std::string::npos) break;
    start = eol + 1;
  }
  for (const std::string& t : h.texts) checkConversions(t);

  h.CPT.CONCEPTO = "SRF";
  srfsm::Run run(h);
  srfsm::copyConceptToTabC(run);
  for (char group : {'A', 'B', 'C', 'D', 'E'}) srfsm::readGroup(run, group);

  const std::string debug = h.answered.at("RetDebug");
  FUZZ_CHECK(run.traceSwitch == static_cast<uint8_t>(host::textToWhole(debug) & 0xFF), visible(debug));
  FUZZ_CHECK(run.RettopProc1 > 0, visible(h.answered.at("RettopProc1")));
  FUZZ_CHECK(std::isfinite(run.RetVlrUVT) && std::isfinite(run.PrfTopeExn2) && std::isfinite(run.RetPorcSalud),
             visible(all));

  // A parameter is numeric when its conversion finds fault with a letter.
  srfsm::Run probe(h);
  for (size_t i = 0; i < static_cast<size_t>(srfsm::P::count); ++i) {
    const srfsm::ParameterEntry& e = srfsm::parameter(static_cast<srfsm::P>(i));
    const std::string& text = h.answered.at(std::string(e.key));
    const bool numeric = e.store(probe, "x").fault != host::NumberFault::None;
    const auto told = h.told.find(e.key);
    const std::string_view set = host::rtrim(text);
    if (told != h.told.end()) {
      FUZZ_CHECK(numeric && told->second.text == text && !set.empty() && set != e.deflt,
                 std::string(e.key) + " told of " + visible(text));
    } else if (numeric && !set.empty() && set != e.deflt) {
      FUZZ_CHECK(host::Decimal::parse(text).has_value(), std::string(e.key) + " not told of " + visible(text));
    }
  }
  return 0;
}
