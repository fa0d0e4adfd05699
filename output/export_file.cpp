#include "output/export_file.h"

#include <cstdio>
#include <string_view>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/host_facts.h"
#include "host/number_text.h"
#include "host/utf8_text.h"

namespace srfsm {

namespace {

using host::Picture;
using host::TextFile;

// The zero-filled forms of the employee line.
constexpr Picture ZeroFilled7{7, 2, false, false, true};       // percentages, months
constexpr Picture ZeroFilled15{15, 0, false, false, true};     // amounts
constexpr Picture ZeroFilled15Dec{15, 2, false, false, true};  // base in UVT

constexpr const char* kHeaderLabels[] = {
    "EMPLEADO",
    "NOMBRE",
    "PROCEDIMIENTO ANTERIOR",
    "PROCEDIMIENTO ACTUAL",
    "PORCENTAJE ANTERIOR",
    "PORCENTAJE ACTUAL",
    "SALARIO PROMEDIO",
    "SALARIO EXCENTO",
    "DED. VIV/SALUD",
    "DED. PENSIONES Y AFC",
    "DED. SALUD",
    "BASE UVT",
    "FECHA ANTIGUEDAD",
    "MESES D.",
};

// No failure of these files is reported: each step goes on whatever the
// previous one gave (a file that did not exist is simply created).
void ignore(const host::Status&) {}

// Builds a line as the record is built: for each value, the record without
// its trailing blanks, the value, and "," unless it is the last, cut to the
// record's width. The text is kept without the record's padding, so that
// each value costs its own length.
class LineBuilder {
 public:
  LineBuilder() { text_.reserve(2 * ExportRecord::width); }
  void add(std::string_view value, bool last = false) {
    text_.resize(host::rtrim(text_).size());
    text_ += value;
    if (!last) text_ += ',';
    // A text of no more bytes than the width has no more characters either.
    if (text_.size() > ExportRecord::width) text_.resize(host::utf8::prefix(text_, ExportRecord::width).bytes);
  }
  std::string line() const { return std::string(host::rtrim(text_)); }

 private:
  std::string text_;  // the record's text, without its trailing padding
};

std::string zeroFilled(double value, const Picture& picture) { return host::formatPicture(value, picture); }

std::string baseName(const Run& run) { return std::string(run.SYF.TMPFILE.trimmed()); }

TextFile& textFile(Run& run) {
  if (!run.textFile) run.textFile = run.host.newTextFile();
  return *run.textFile;
}

// Recreating a file: name it; open it for reading and writing, others
// denied writing; close; remove; create; close; open it again so.
void recreate(TextFile& file, const std::string& name) {
  file.setName(name);
  ignore(file.open(TextFile::Mode::ReadWriteDenyWrite));
  file.close();
  ignore(file.remove());
  ignore(file.create());
  file.close();
  ignore(file.open(TextFile::Mode::ReadWriteDenyWrite));
}

}  // namespace

std::string exportHeaderLine() {
  LineBuilder b;
  const size_t n = std::size(kHeaderLabels);
  for (size_t i = 0; i < n; ++i) b.add(kHeaderLabels[i], i + 1 == n);
  return b.line();
}

std::string exportLine(const Run& run) {
  const RptFields& R = run.RPT;
  LineBuilder b;
  b.add(run.EMP.EMPLEADO.trimmed());
  b.add(run.LOC.APENMB.trimmed());
  b.add(run.LOC.PROCEDIMTO.trimmed());
  b.add(run.LOC.PROCEDIMTO2.trimmed());
  b.add(zeroFilled(R.RFTE_ANT.value(), ZeroFilled7));
  b.add(zeroFilled(R.RFTE_ACT.value(), ZeroFilled7));
  b.add(zeroFilled(R.SALARIO.value(), ZeroFilled15));
  b.add(zeroFilled(R.SLR_EXN.value(), ZeroFilled15));
  b.add(zeroFilled(R.DEDUCIBLE.value(), ZeroFilled15));
  b.add(zeroFilled(R.DED_OBL.value(), ZeroFilled15));
  b.add(zeroFilled(R.DED_SAL.value(), ZeroFilled15));
  b.add(zeroFilled(R.BASE.value(), ZeroFilled15Dec));
  b.add(host::dateText(run.EMP.F_ANTIGUEDAD));
  b.add(zeroFilled(R.DENOM_1.value(), ZeroFilled7), true);
  return b.line();
}

std::string pageImageCopyName(const Run& run, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", n);
  return baseName(run) + number + ".wmf";
}

void openExportFile(Run& run) {
  TextFile& file = textFile(run);
  recreate(file, baseName(run) + std::string(host::kExportFileExtension));
  ignore(file.add(exportHeaderLine()));
}

void addExportLine(Run& run) {
  if (!run.textFile) return;  // the export file was never opened
  ignore(run.textFile->add(exportLine(run)));
}

void closeExportFile(Run& run) {
  if (run.textFile) run.textFile->close();
}

void copyPageImages(Run& run) {
  TextFile& file = textFile(run);
  // A copy of the queue: the names are read while the text file is reused.
  const std::vector<std::string> queue = run.host.report().pageQueue();
  int n = 0;
  for (const std::string& entry : queue) {
    const std::string name(host::rtrim(entry));
    file.setName(name);
    if (!file.open(TextFile::Mode::ReadOnlyDenyAll).ok()) {
      file.close();
      continue;
    }
    if (file.size() == 0) {
      file.close();
      continue;
    }
    file.close();
    ++n;
    // A failed copy leaves that copy missing; the index still names it, as
    // the numbering counts every page image that could be read.
    ignore(run.host.copyFile(name, pageImageCopyName(run, n)));
  }
  if (n == 0) return;
  recreate(file, baseName(run) + std::string(host::kPageIndexExtension));
  ignore(file.add(kPageIndexFirstLine));
  for (int j = 1; j <= n; ++j) ignore(file.add(pageImageCopyName(run, j)));
  file.close();
}

}  // namespace srfsm
