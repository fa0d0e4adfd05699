/*
 * Joins the payroll data, the dialogs, the printer and the report into the one host that the
 * payroll program calls. Most calls pass straight through, with the current records (EMP, PRF,
 * EMV, TNM, TIM) added as arguments, so a fetch must fill a record before the calls that work on
 * it. The rest is what needs more than one part: committing before a question, settling the writes
 * when the application ends, and gathering the failures that problems() reports at the end of the
 * run.
 */
#include "platform/platform_host.h"

#include <map>
#include <stdexcept>

#include "host/globals.h"
#include "host/host_facts.h"
#include "platform/database/error.h"
#include "platform/text_file.h"
#include "platform/texts/corridas.h"
#include "platform/texts/platform_host.h"

namespace platform {

// What went wrong with the text output files, by file name. It is shared by the host and each file
// object it hands out, so the record outlives a file object that the program has already dropped.
struct TextFileFailures {
  struct Failures {
    std::string failedCreate;  // why the file could not be created
    std::string failedOpen;    // why it could not be opened for writing, last time
    int failedAdds = 0;
    std::string firstAdd;
  };
  std::map<std::string, Failures> byName;
  // The map sorts by name, so this second list is what lets problems() report the files in the
  // order they first failed.
  std::vector<std::string> order;  // names in the order of their first failure

  // Finds or creates the entry for a name; only a new entry is added to `order`, so each name is
  // there once. The reference stays good when other names are added, since a map does not move its
  // entries.
  Failures& of(const std::string& name) {
    auto [it, added] = byName.try_emplace(name);
    if (added) order.push_back(name);
    return it->second;
  }
};

namespace {

// The program's text output file as this host hands it out: a LineFile whose
// failures that matter (a create, an open for writing of a file that was just
// created, an add) are kept for the end of the run, since the program does
// not look at them. An open that fails on a missing file is the first step of
// recreating one, not a failure.
class WatchedTextFile final : public host::TextFile {
 public:
  using Failures = std::shared_ptr<TextFileFailures>;
  explicit WatchedTextFile(Failures failures) : failures_(std::move(failures)) {}

  void setName(std::string_view name) override {
    name_ = std::string(name);
    file_.setName(name);
  }
  host::Status open(Mode mode) override {
    host::Status s = file_.open(mode);
    if (mode == Mode::ReadWriteDenyWrite) {
      // A failed open gives no line of its own in problems(); its text is kept to explain the adds
      // that fail after it.
      if (!s.ok() && s.code != ENOENT) note().failedOpen = s.text;
      // A later successful open makes the kept reason stale. The count() check comes first because
      // note() would create an entry, listing a file that never failed.
      if (s.ok() && failures_->byName.count(name_)) note().failedOpen.clear();
    }
    return s;
  }
  host::Status create() override {
    host::Status s = file_.create();
    if (!s.ok()) note().failedCreate = s.text;
    return s;
  }
  void close() override { file_.close(); }
  host::Status remove() override { return file_.remove(); }
  host::Status add(std::string_view line) override {
    host::Status s = file_.add(line);
    if (!s.ok()) {
      auto& f = note();
      // Only the first failed add keeps a reason, and the reason of a failed open goes before the
      // add's own text, since it is the cause. After an open refused for lack of permission, three
      // failed adds give failedAdds = 3 and firstAdd = the open's text.
      if (f.failedAdds++ == 0) f.firstAdd = !f.failedOpen.empty() ? f.failedOpen : s.text;
    }
    return s;
  }
  int64_t size() const override { return file_.size(); }

 private:
  TextFileFailures::Failures& note() { return failures_->of(name_); }
  Failures failures_;
  LineFile file_;
  std::string name_;
};

}  // namespace

// `data_` is built from *front_, so `front_` must stay declared before it in the class. An Error
// thrown in the body means no host exists, so a host that was built has its concept in CPT and its
// system values in VSY.
PlatformHost::PlatformHost(const std::string& databasePath, Answers answers, const std::string& conceptCode)
    : front_(openPayrollData(databasePath)),
      data_(*front_),
      dialogs_(std::move(answers)),
      report_(dialogs_, printer_),
      textFileFailures_(std::make_shared<TextFileFailures>()) {
  if (!data_.selectConcept(conceptCode, CPT)) {
    // An empty code asks for no concept in particular, so its message has no code to name.
    if (conceptCode.empty()) throw Error(texts::noConcept(data_.name()));
    throw Error(texts::unknownConcept(conceptCode, data_.name()));
  }
  data_.loadSystemValues(VSY);
}

PlatformHost::~PlatformHost() = default;

// For callers that need the file database itself. The cast is made on the pointer, so another kind
// of front gives null and then the logic_error, not a bad_cast.
PayrollData& PlatformHost::data() {
  auto* file = dynamic_cast<PayrollData*>(front_.get());
  if (file == nullptr) throw std::logic_error("the payroll data is a server's, not a file's");
  return *file;
}

// Builds the list anew on each call: parameters, data, text files, copies, then the report. One
// text file can give two lines, one for its create and one for its failed adds.
std::vector<std::string> PlatformHost::problems() const {
  std::vector<std::string> all = parameterProblems_;
  for (std::string& p : data_.problems()) all.push_back(std::move(p));
  for (const std::string& name : textFileFailures_->order) {
    const TextFileFailures::Failures& f = textFileFailures_->byName.at(name);
    if (!f.failedCreate.empty()) all.push_back(texts::fileNotCreated(name, f.failedCreate));
    if (f.failedAdds > 0) all.push_back(texts::linesNotWritten(f.failedAdds, name, f.firstAdd));
  }
  for (const std::string& p : fileProblems_) all.push_back(p);
  for (const std::string& p : report_.problems()) all.push_back(p);
  return all;
}

// The selection runs before the draft mark is set, so the run number is read after it; the mark is
// set whatever Status the selection returned.
host::Status PlatformHost::selectEmployees(std::string_view sql) {
  host::Status s = data_.selectEmployees(sql);
  // A draft's pages carry its mark, with its number once it has one.
  if (data_.draft()) report_.setDraftMark(texts::draftMark(data_.runNumber()));
  return s;
}
bool PlatformHost::nextEmployee() { return data_.nextEmployee(EMP); }
host::Status PlatformHost::updateEmployee() { return data_.updateEmployee(EMP); }
host::Status PlatformHost::selectPolicy(std::string_view sql) { return data_.selectPolicy(sql); }
bool PlatformHost::nextPolicy() { return data_.nextPolicy(PRF); }
host::Status PlatformHost::getEmployeeVariable() { return data_.getEmployeeVariable(EMV); }
host::Status PlatformHost::addEmployeeVariable() { return data_.addEmployeeVariable(EMV); }
host::Status PlatformHost::putEmployeeVariable() { return data_.putEmployeeVariable(EMV); }
host::Status PlatformHost::getPayrollType() { return data_.getPayrollType(TNM); }
host::Status PlatformHost::addTraceLine(std::string_view text) { return data_.addTraceLine(text); }
host::Status PlatformHost::endTraceLines() { return data_.writePendingTraceLines(); }
// Reads CPT, PRF and VSY as they stand, so it must be called before nextPolicy() puts another
// policy in PRF.
void PlatformHost::employeeOutcome(const host::EmployeeOutcome& outcome) {
  // The tax table the run looks the base up in: the law's class under a
  // later law, the policy's under version 2014.
  data_.employeeOutcome(outcome, CPT.CONCEPTO, host::SYF.ANO.full(), LEY.taxTableClass(PRF).full(), PRF, VSY);
}

std::string PlatformHost::VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view,
                                    std::string_view code, std::optional<uint8_t>) {
  return data_.VARCPTGEN(key, deflt, code);
}
// Tells each distinct notice once, however many employees meet it. The NUL between the parts keeps
// different notices apart: code "AB" with key "C" would otherwise equal code "A" with key "BC".
void PlatformHost::parameterNotice(const host::ParameterNotice& notice) {
  std::string told(notice.code);
  told.append(1, '\0').append(notice.key).append(1, '\0').append(notice.text);
  if (!parametersTold_.insert(std::move(told)).second) return;
  std::string text = texts::parameterProblem(notice);
  std::string sentence = text;
  // Overwrites the first byte, so the text must not be empty and must begin with a one-byte letter
  // "e". Only the copy shown is changed; the list keeps the text as it came.
  sentence[0] = 'E';  // "El parámetro ..."
  dialogs_.notice(sentence);
  parameterProblems_.push_back(std::move(text));
}

double PlatformHost::O_SALPRO(std::string_view, std::string_view, std::string_view empleado, std::string_view grouping,
                              double start, int32_t end, uint8_t) {
  return data_.O_SALPRO(empleado, grouping, start, end);
}
double PlatformHost::O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view, uint8_t) {
  return data_.O_REVAPE(EMP, grouping, start, end);
}
double PlatformHost::LEERESSO_P(std::string_view name, std::string_view year, uint8_t, uint8_t) {
  return data_.LEERESSO_P(name, year);
}
double PlatformHost::LEERVRBTRB(uint8_t number) { return data_.LEERVRBTRB(EMP, number); }
uint8_t PlatformHost::O_TABIMP(std::string_view clase, double base) { return data_.O_TABIMP(clase, base, TIM); }
std::string PlatformHost::FNSQLFMT(std::string_view value) { return sqlLiteral(value); }

// The printer given for the run (--impresora) is the one the report is
// printed on; for 'Disco' the procedure sets it from SYF:GENPRINT itself.
void PlatformHost::O_GETDEV() {
  dialogs_.O_GETDEV(GLOBALRESPONSE, printer_.device());
  // A cancelled dialog leaves the printer's device as it was, even when one was given for the run.
  if (GLOBALRESPONSE == host::kDialogConfirmed && dialogs_.answers().impresora)
    printer_.setDevice(*dialogs_.answers().impresora);
}

void PlatformHost::progressOpen(std::string_view title) { dialogs_.progressOpen(title); }
void PlatformHost::progressUserText(std::string_view text) {
  dialogs_.progressUserText(text, Progress{data_.employeesBefore(), data_.employeesSelected()});
}
void PlatformHost::progressClose() { dialogs_.progressClose(); }

host::Button PlatformHost::messageBox(std::string_view caption, std::string_view text, host::Icon icon,
                                      host::Buttons buttons) {
  // Commits only when the user will really be asked: an Ok box offers no choice, and the
  // kSigueMostrando question is not asked when its answer was given beforehand. Boxes with any
  // other caption count as unanswered.
  if (buttons != host::Buttons::Ok &&
      dialogs_.willAsk(caption == host::kSigueMostrando && dialogs_.answers().sigueMostrando.has_value()))
    data_.commitComplete();
  return dialogs_.messageBox(caption, text, icon, buttons);
}

host::StopAnswer PlatformHost::stopMessage(std::string_view text) {
  const host::StopAnswer answer = dialogs_.stopMessage(text);
  // On End the current employee's partial writes are undone and the complete ones committed before
  // `ended_` is set. Any other answer leaves the open work alone, and the run goes on.
  if (answer == host::StopAnswer::End) {
    data_.keepCompleteWork();
    ended_ = true;
  }
  return answer;
}

void PlatformHost::setClipboard(std::string_view text) { dialogs_.setClipboard(text); }

host::ReportEngine& PlatformHost::report() { return report_; }
host::Printer& PlatformHost::printer() { return printer_; }
std::unique_ptr<host::TextFile> PlatformHost::newTextFile() {
  return std::make_unique<WatchedTextFile>(textFileFailures_);
}
host::Status PlatformHost::copyFile(std::string_view from, std::string_view to) {
  // The qualifier is needed: a plain copyFile would find this member first and call itself without
  // end.
  host::Status s = platform::copyFile(from, to);
  if (!s.ok()) fileProblems_.push_back(texts::fileNotCopied(from, to, s.text));
  return s;
}

}  // namespace platform
