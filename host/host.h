// The host as the procedure sees it: the per-thread records and flags, the
// host data library (files), the payroll function library, the output-device
// library, the windows, the report engine and printer, and text files.
//
// Each thread that calls the procedure is bound to a Host of its own
// (boundHost()); the GLO:/SYF: globals are process-wide (host/globals.h).
//
// A failed host operation returns a Status carrying the host's texts; the
// caller builds its own message from them. A stop message answered "end"
// means the application is ending: the host has already kept what is
// complete, and the procedure unwinds with ApplicationEnded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/employee_outcome.h"
#include "host/number_text.h"
#include "host/records.h"
#include "host/report_engine.h"

namespace host {

struct [[nodiscard]] Status {
  int32_t code = 0;        // the last error's code; 0 = none
  std::string text;        // the last error's text; empty = none
  std::string driverText;  // the file driver's (SQL) error text
  std::string file;        // the name of the file in error
  bool ok() const { return code == 0 && text.empty(); }
};

enum class Icon { Question, Information, Exclamation };
enum class Buttons { Ok, OkNo };
enum class Button { Ok, No };
enum class StopAnswer { Continue, End };

// Thrown by the procedure after a stop message answered "end"; caught in the
// procedure's frame.
struct ApplicationEnded {};

// A policy parameter whose text is not a number of the kind it is read as,
// or is beyond that kind's range: what was read, and the value the run
// uses (which the notice does not change).
struct ParameterNotice {
  std::string_view code;  // the concept code the parameter is read under
  std::string_view key;
  std::string_view text;  // the text as read
  NumberFault fault;
  int64_t low = 0, high = 0;  // the kind's range, for OutOfRange and NotADate
  double taken = 0;           // the value the run uses
};

// The program's line-oriented text output file.
class TextFile {
 public:
  enum class Mode { ReadWriteDenyWrite, ReadOnlyDenyAll };
  virtual ~TextFile() = default;
  virtual void setName(std::string_view name) = 0;
  virtual Status open(Mode mode) = 0;
  virtual Status create() = 0;  // creates (or empties) the file, left closed
  virtual void close() = 0;
  virtual Status remove() = 0;
  virtual Status add(std::string_view line) = 0;  // the line and CR LF
  virtual int64_t size() const = 0;               // bytes of the open file; -1 when not open
};

class Host {
 public:
  virtual ~Host() = default;

  // Records and flags of this thread.
  EmpRecord EMP;
  PrfRecord PRF;
  VsyRecord VSY;
  TnmRecord TNM;
  CptRecord CPT;
  TimRecord TIM;
  EmvRecord EMV;
  LeyRecord LEY;  // filled by the application before the call (records.h)
  uint8_t GLOBALREQUEST = 0;
  uint8_t GLOBALRESPONSE = 0;

  // Host data library.
  // Runs an SQL text as the employee file's selection.
  virtual Status selectEmployees(std::string_view sql) = 0;
  // Fills EMP with the next selected row; false when none is left.
  virtual bool nextEmployee() = 0;
  // Writes EMP's percentage and procedure code back to the current row.
  virtual Status updateEmployee() = 0;
  // Runs an SQL text as the policy file's selection; nextPolicy() fills PRF.
  virtual Status selectPolicy(std::string_view sql) = 0;
  virtual bool nextPolicy() = 0;
  // EMV by key (EMPLEADO, VARIABLE of the record); fills the record when found.
  virtual Status getEmployeeVariable() = 0;
  virtual Status addEmployeeVariable() = 0;
  virtual Status putEmployeeVariable() = 0;
  // TNM by key (TIPO_NOM of the record); fills the record when found.
  virtual Status getPayrollType() = 0;
  // Adds a trace line (its trailing blanks are not stored). The host may
  // hold an employee's lines back and insert them together: a failure is
  // then told by the call that inserts them, or by endTraceLines().
  virtual Status addTraceLine(std::string_view text) = 0;
  // Inserts the trace lines held back, at the end of an employee.
  virtual Status endTraceLines() { return {}; }
  // What became of the employee fetched last: called once for each employee
  // the procedure fetches and finishes (not for one it is working on when
  // the application ends at a stop message), after its last write.
  virtual void employeeOutcome(const EmployeeOutcome& outcome) { (void)outcome; }

  // Payroll function library.
  virtual std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view deflt2,
                                std::string_view code, std::optional<uint8_t> flag = std::nullopt) = 0;
  // Told at every read of a parameter whose text the program could not take
  // as a number of its kind; the host decides whether and how often the
  // user hears of it.
  virtual void parameterNotice(const ParameterNotice& notice) { (void)notice; }
  virtual double O_SALPRO(std::string_view claseNom, std::string_view tipoNom, std::string_view empleado,
                          std::string_view grouping, double start, int32_t end, uint8_t flag) = 0;
  virtual double O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view type,
                          uint8_t traceSwitch) = 0;
  virtual double LEERESSO_P(std::string_view name, std::string_view year, uint8_t flag1, uint8_t flag2) = 0;
  virtual double LEERVRBTRB(uint8_t number) = 0;
  virtual uint8_t O_TABIMP(std::string_view clase, double base) = 0;
  virtual std::string FNSQLFMT(std::string_view value) = 0;

  // Output-device library: the destination dialog.
  virtual void O_GETDEV() = 0;

  // Windows.
  virtual void progressOpen(std::string_view title) = 0;
  virtual void progressUserText(std::string_view text) = 0;
  virtual void progressClose() = 0;
  virtual Button messageBox(std::string_view caption, std::string_view text, Icon icon, Buttons buttons) = 0;
  virtual StopAnswer stopMessage(std::string_view text) = 0;
  virtual void setClipboard(std::string_view text) = 0;

  // Report engine, printer, text files.
  virtual ReportEngine& report() = 0;
  virtual Printer& printer() = 0;
  virtual std::unique_ptr<TextFile> newTextFile() = 0;
  virtual Status copyFile(std::string_view from, std::string_view to) = 0;
};

// The Host bound to the calling thread; nullptr when none is.
Host* boundHost();
// Binds a host to the calling thread (nullptr unbinds). The application
// binds its host before it calls the procedure and unbinds it after.
void bindHost(Host* h);

}  // namespace host
