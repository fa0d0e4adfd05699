// The host platform as one Host: the payroll database (PayrollData), the
// windows (Dialogs), the report engine and printer, and text files, bound
// to a thread while the procedure runs on it.
//
// Every operation is virtual, so that a test can derive from PlatformHost
// and make one of them fail.
//
// The end of a run: failures the program does not look at (a failed update
// of an employee, a failed write of the export file or of a page image, a
// preview or printing problem) are kept here for the application, which
// reports them once the procedure has returned. So are the policy
// parameters whose text is not a number of its kind: each is told on
// standard error when first read, once per concept, key and text.
//
// The law of the run (the host's LEY record, host/records.h) is filled by
// the application before it calls the procedure and stays as it was for the
// end of the run: the version, its year of application (SYF:ANO) and its
// table class are what the run used.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/database/payroll_data.h"
#include "platform/report/page_report.h"
#include "platform/terminal/answers.h"
#include "platform/terminal/dialogs.h"

namespace platform {

struct TextFileFailures;

class PlatformHost : public host::Host {
 public:
  // Opens the database, a file or a server's (throws Error) and chooses the concept (throws Error
  // when the code is unknown or CPT is empty).
  PlatformHost(const std::string& databasePath, Answers answers, const std::string& conceptCode = {});
  ~PlatformHost() override;

  // The payroll data, on a file or a server.
  PayrollFront& front() { return *front_; }
  // The payroll data of a file (tests reach its connection); throws Error on
  // a server's.
  PayrollData& data();
  Dialogs& dialogs() { return dialogs_; }
  PageReport& pageReport() { return report_; }

  // Whether the user ended the application at a stop message.
  bool applicationEnded() const { return ended_; }
  // Whether a write to the database failed or was undone, or a read failed,
  // during the run, so that the run did not store everything it should have
  // (PayrollData::problems() names what). The application must not report
  // such a run as a success.
  bool databaseFailed() const { return front_->failedWrites() > 0 || front_->failedReads() > 0; }
  // What went wrong without stopping the run, for the end of the run: the
  // parameters whose text is not a number of its kind, then bad
  // data and failed database writes (PayrollData::problems()), then the
  // export file, page index and page-image copies that could not be
  // written, then the report's preview and printing problems.
  std::vector<std::string> problems() const;

  host::Status selectEmployees(std::string_view sql) override;
  bool nextEmployee() override;
  host::Status updateEmployee() override;
  host::Status selectPolicy(std::string_view sql) override;
  bool nextPolicy() override;
  host::Status getEmployeeVariable() override;
  host::Status addEmployeeVariable() override;
  host::Status putEmployeeVariable() override;
  host::Status getPayrollType() override;
  host::Status addTraceLine(std::string_view text) override;
  host::Status endTraceLines() override;
  void employeeOutcome(const host::EmployeeOutcome& outcome) override;

  std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view deflt2, std::string_view code,
                        std::optional<uint8_t> flag) override;
  void parameterNotice(const host::ParameterNotice& notice) override;
  double O_SALPRO(std::string_view claseNom, std::string_view tipoNom, std::string_view empleado,
                  std::string_view grouping, double start, int32_t end, uint8_t flag) override;
  double O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view type,
                  uint8_t traceSwitch) override;
  double LEERESSO_P(std::string_view name, std::string_view year, uint8_t flag1, uint8_t flag2) override;
  double LEERVRBTRB(uint8_t number) override;
  uint8_t O_TABIMP(std::string_view clase, double base) override;
  std::string FNSQLFMT(std::string_view value) override;

  void O_GETDEV() override;

  void progressOpen(std::string_view title) override;
  void progressUserText(std::string_view text) override;
  void progressClose() override;
  host::Button messageBox(std::string_view caption, std::string_view text, host::Icon icon,
                          host::Buttons buttons) override;
  host::StopAnswer stopMessage(std::string_view text) override;
  void setClipboard(std::string_view text) override;

  host::ReportEngine& report() override;
  host::Printer& printer() override;
  std::unique_ptr<host::TextFile> newTextFile() override;
  host::Status copyFile(std::string_view from, std::string_view to) override;

 private:
  std::unique_ptr<PayrollFront> front_;
  PayrollFront& data_;
  Dialogs dialogs_;
  SystemPrinter printer_;
  PageReport report_;
  bool ended_ = false;
  std::vector<std::string> fileProblems_;
  std::set<std::string> parametersTold_;  // concept, key and text, each once
  std::vector<std::string> parameterProblems_;
  // Failed creates and adds of the text files handed out, by file name.
  std::shared_ptr<TextFileFailures> textFileFailures_;
};

}  // namespace platform
