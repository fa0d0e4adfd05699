// A platform host that records what the run shows the user and asks of the
// database: the message boxes, the stop messages, the clipboard, the
// progress texts, the employee selections' SQL and the absence types passed
// to O_REVAPE.
//
// The questions are answered by the test (Answering::ByTest: "Sigue
// Mostrando?" with sigueAnswer, every stop message with stopAnswer, nothing
// shown) or by the platform's own dialogs (Answering::ByDialogs, as the
// command answers them: a stop message answered "end" also keeps what is
// complete and ends the application). `onStop` runs before a stop message is
// answered, `onNextEmployee` before each fetch (a test heals a failing
// storage there).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_host.h"

namespace fixture {

class RecordingHost : public platform::PlatformHost {
 public:
  enum class Answering { ByTest, ByDialogs };
  RecordingHost(const std::string& databasePath, platform::Answers answers = {},
                Answering answering = Answering::ByTest);

  struct Box {
    std::string caption;
    std::string text;
    host::Icon icon;
    host::Buttons buttons;
  };
  std::vector<Box> boxes;
  std::vector<std::string> stops;
  std::vector<std::string> selections;    // SQL texts sent as the employee selection
  std::vector<std::string> absenceTypes;  // the type passed to each O_REVAPE
  std::vector<std::string> progressTexts;
  std::string clipboard;
  host::Button sigueAnswer = host::Button::Ok;
  host::StopAnswer stopAnswer = host::StopAnswer::Continue;
  std::function<void(RecordingHost&)> onStop, onNextEmployee;

  host::Button messageBox(std::string_view caption, std::string_view text, host::Icon icon,
                          host::Buttons buttons) override;
  host::StopAnswer stopMessage(std::string_view text) override;
  void setClipboard(std::string_view text) override;
  void progressUserText(std::string_view text) override;
  host::Status selectEmployees(std::string_view sql) override;
  bool nextEmployee() override;
  double O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view type,
                  uint8_t traceSwitch) override;

 private:
  Answering answering_;
};

}  // namespace fixture
