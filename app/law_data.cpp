/*
 * Loads the versions of the law and their caps from two CSV files into a LawBook, and answers
 * which version has a code or is in force on a day. Each file is read whole and its columns
 * located by header name; the records are then checked one by one, and the first fault throws
 * Refused. Versions are read before caps, because each cap is stored in the record of a version
 * already loaded. The lookups rely on the list being nonempty and in ascending date order, which
 * the reading enforces.
 */
#include "app/law_data.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "app/cli.h"
#include "app/csv.h"
#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/number_text.h"
#include "host/utf8_text.h"
#include "platform/texts/ley.h"

namespace app {
namespace {

// The caps the calculation knows, each with its place in the LEY record.
struct CapCode {
  std::string_view code;
  // A pointer to member lets one loop in readCaps fill whichever cap the file names, without a
  // branch for each code.
  host::LeyTope host::LeyRecord::*member;
  bool required;  // in every version after the first
};
constexpr CapCode kCaps[] = {
    {"RENTA_EXENTA_25", &host::LeyRecord::RENTA_EXENTA_25, true},
    {"TOPE_GLOBAL", &host::LeyRecord::TOPE_GLOBAL, false},
    {"PENSION_VOLUNTARIA_AFC", &host::LeyRecord::PENSION_VOLUNTARIA_AFC, true},
    {"DEPENDIENTES", &host::LeyRecord::DEPENDIENTES, true},
    {"MEDICINA_PREPAGADA", &host::LeyRecord::MEDICINA_PREPAGADA, true},
    {"INTERESES_VIVIENDA", &host::LeyRecord::INTERESES_VIVIENDA, true},
    {"ALIMENTACION", &host::LeyRecord::ALIMENTACION, true},
    {"ALIMENTACION_SALARIO", &host::LeyRecord::ALIMENTACION_SALARIO, true},
};

std::string knownCaps() {
  std::string out;
  for (const CapCode& c : kCaps) out += (out.empty() ? "" : ", ") + std::string(c.code);
  return out;
}

// One data file: its records after the header, each field found by the
// header's column name.
class LawFile {
 public:
  // The position of each name in columns is the index that field() takes later, whatever the order
  // in the file. Header names match without regard to case, and the first match wins.
  LawFile(const std::filesystem::path& path, std::vector<std::string_view> columns) : name_(path.filename().string()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw Refused(texts::lawFileMissing(path.string()));
    std::ifstream in = openTextFile(path.string());
    CsvReader reader(in, path.string());
    CsvRecord header;
    if (!reader.next(header)) refuse(0, texts::lawColumnMissing(columns.front()));
    for (std::string_view c : columns) {
      size_t at = 0;
      while (at < header.fields.size() && !host::equalsNoCase(header.fields[at], c)) ++at;
      if (at == header.fields.size()) refuse(header.line, texts::lawColumnMissing(c));
      index_.push_back(at);
    }
    for (CsvRecord r; reader.next(r);) records_.push_back(r);
  }

  const std::vector<CsvRecord>& records() const { return records_; }
  // The field of column `i` (in the order given), without surrounding blanks.
  std::string_view field(const CsvRecord& r, size_t i) const {
    const size_t at = index_[i];
    // A record shorter than the header reads as empty in its missing columns, so the checks of
    // each column decide whether that is allowed.
    return at < r.fields.size() ? host::ltrim(host::rtrim(r.fields[at])) : std::string_view();
  }
  [[noreturn]] void refuse(int64_t line, const std::string& fault) const {
    throw Refused(texts::lawFileFault(name_, line, fault));
  }

 private:
  std::string name_;
  std::vector<size_t> index_;
  std::vector<CsvRecord> records_;
};

bool isYear(std::string_view t) { return t.size() == 4 && t.find_first_not_of("0123456789") == std::string_view::npos; }

std::optional<double> number(std::string_view t) {
  // Empty text, a failed conversion and a value that is not finite all give nullopt, so callers
  // have one case to refuse.
  const host::Converted<double> c = host::convertReal(t);
  if (t.empty() || c.fault != host::NumberFault::None || !std::isfinite(c.value)) return std::nullopt;
  return c.value;
}

template <size_t N>
void text(const LawFile& f, const CsvRecord& r, size_t i, std::string_view column, host::FixedText<N>& into) {
  const std::string_view t = f.field(r, i);
  // The limit counts characters, not bytes, so an accented letter in UTF-8 uses one place of the
  // N.
  if (t.empty() || host::utf8::characterCount(t) > N) f.refuse(r.line, texts::lawTextBadLength(column, N));
  into = t;
}

void yesNo(const LawFile& f, const CsvRecord& r, size_t i, std::string_view column, host::FixedText<1>& into) {
  const std::string_view t = f.field(r, i);
  if (t != "S" && t != "N") f.refuse(r.line, texts::lawSwitchBad(column, t));
  into = t;
}

void readVersions(LawBook& book, const std::filesystem::path& folder) {
  // These values index the column list passed to LawFile just below; both must keep the same
  // order.
  enum { LEY, DESDE, NORMA, CLASE_TIM, RETENCION_MINIMA, SALUD_ANO_ANTERIOR };
  const LawFile f(folder / kLawVersionsFile,
                  {"LEY", "DESDE", "NORMA", "CLASE_TIM", "RETENCION_MINIMA", "SALUD_ANO_ANTERIOR"});
  for (const CsvRecord& r : f.records()) {
    LawVersion v;
    v.code = f.field(r, LEY);
    if (!isYear(v.code)) f.refuse(r.line, texts::lawVersionNotYear(v.code));
    if (book.find(v.code)) f.refuse(r.line, texts::lawVersionTwice(v.code));
    // chooseLaw treats the first version as 2014 by its position alone, so no other code may stand
    // there.
    if (book.versions.empty() && v.code != "2014") f.refuse(r.line, texts::lawFirstVersionNot2014(v.code));
    const std::string_view desde = f.field(r, DESDE);
    const std::optional<int32_t> day = host::parseIsoDate(desde);
    if (!day) f.refuse(r.line, texts::lawDateNotIso("DESDE", desde));
    // Dates must strictly increase: inForceOn takes the last version that has started, and an
    // equal date would hide the earlier one.
    if (!book.versions.empty() && *day <= book.versions.back().desde)
      f.refuse(r.line, texts::lawDateNotLater(desde, host::isoDate(book.versions.back().desde)));
    v.desde = *day;
    host::FixedText<10> clase;
    text(f, r, CLASE_TIM, "CLASE_TIM", clase);
    v.claseTim = clase.str();
    v.record.LEY = v.code;
    v.record.DESDE = v.desde;
    text(f, r, NORMA, "NORMA", v.record.NORMA);
    yesNo(f, r, RETENCION_MINIMA, "RETENCION_MINIMA", v.record.RETENCION_MINIMA);
    yesNo(f, r, SALUD_ANO_ANTERIOR, "SALUD_ANO_ANTERIOR", v.record.SALUD_ANO_ANTERIOR);
    book.versions.push_back(std::move(v));
  }
  // inForceOn and chooseLaw call front() without a test, so an empty book must not get past this
  // point.
  if (book.versions.empty()) f.refuse(0, texts::lawNoVersions());
}

void readCaps(LawBook& book, const std::filesystem::path& folder) {
  enum { LEY, TOPE, PORCENTAJE, UVT, PERIODO, CONFIRMADO };
  const LawFile f(folder / kLawCapsFile, {"LEY", "TOPE", "PORCENTAJE", "UVT", "PERIODO", "CONFIRMADO"});
  std::map<std::string, LawVersion*> byCode;
  // The pointers stay valid because nothing is added to book.versions while the caps are read.
  for (LawVersion& v : book.versions) byCode[v.code] = &v;
  for (const CsvRecord& r : f.records()) {
    const std::string code(f.field(r, LEY));
    const auto version = byCode.find(code);
    if (version == byCode.end()) f.refuse(r.line, texts::lawCapUnknownVersion(code));
    const std::string_view name = f.field(r, TOPE);
    const CapCode* known = nullptr;
    for (const CapCode& c : kCaps)
      if (c.code == name) known = &c;
    if (known == nullptr) f.refuse(r.line, texts::lawCapUnknownCode(name, knownCaps()));
    host::LeyTope& cap = version->second->record.*(known->member);
    // The present flag doubles as the mark of a repeated cap within the same version.
    if (cap.present) f.refuse(r.line, texts::lawCapTwice(code, name));

    const std::string_view percent = f.field(r, PORCENTAJE);
    // An empty percentage is stored as 0, while an empty UVT is refused below, since that must be
    // above zero.
    const std::optional<double> p = percent.empty() ? std::optional<double>(0) : number(percent);
    if (!p || *p < 0 || *p > 100) f.refuse(r.line, texts::lawPercentBad(percent));
    const std::string_view uvt = f.field(r, UVT);
    const std::optional<double> u = number(uvt);
    if (!u || !(*u > 0)) f.refuse(r.line, texts::lawUvtBad(uvt));
    const std::string_view period = f.field(r, PERIODO);
    if (period != "MES" && period != "ANO") f.refuse(r.line, texts::lawPeriodBad(period));
    host::FixedText<1> confirmed;  // recorded in the file for its readers; the calculation does not depend on it
    yesNo(f, r, CONFIRMADO, "CONFIRMADO", confirmed);

    cap.present = true;
    cap.PORCENTAJE = *p;
    cap.UVT = *u;
    // The file's MES and ANO are stored as the single letters M and A.
    cap.PERIODO = period == "MES" ? "M" : "A";
  }
  // Starts at 1 because the first version may lack caps. Those not marked as required, such as
  // TOPE_GLOBAL, may be absent from any version.
  for (size_t i = 1; i < book.versions.size(); ++i)
    for (const CapCode& c : kCaps)
      if (c.required && !(book.versions[i].record.*(c.member)).present)
        f.refuse(0, texts::lawCapMissing(book.versions[i].code, c.code));
}

}  // namespace

// The pointer leads into versions and holds only while that list is unchanged; an unknown code
// gives nullptr.
const LawVersion* LawBook::find(std::string_view code) const {
  for (const LawVersion& v : versions)
    if (v.code == code) return &v;
  return nullptr;
}

const LawVersion& LawBook::inForceOn(int32_t day) const {
  // Starting from the first version means a day before every start date still gets an answer. With
  // starts at 100, 200 and 300, day 250 moves from the first to the second and stays there.
  const LawVersion* found = &versions.front();
  for (const LawVersion& v : versions)
    if (v.desde <= day) found = &v;
  return *found;
}

std::string LawBook::codes() const {
  std::vector<std::string> all;
  for (const LawVersion& v : versions) all.push_back(v.code);
  return texts::lawVersionList(all.data(), all.size());
}

LawBook readLawBook(const std::string& folder) {
  LawBook book;
  readVersions(book, folder);
  readCaps(book, folder);
  return book;
}

}  // namespace app
