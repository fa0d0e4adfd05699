/*
 * Notes what the run passes to the host, then answers according to answering_. With ByDialogs the
 * platform's own method gives the result; with ByTest boxes, stops, clipboard and progress texts
 * never reach the platform. Employee selection, fetching and O_REVAPE go to the platform in both
 * modes, because the run needs their real results.
 */
#include "tests/support/recording_host.h"

namespace fixture {

RecordingHost::RecordingHost(const std::string& databasePath, platform::Answers answers, Answering answering)
    : PlatformHost(databasePath, std::move(answers)), answering_(answering) {}

host::Button RecordingHost::messageBox(std::string_view caption, std::string_view text, host::Icon icon,
                                       host::Buttons buttons) {
  boxes.push_back({std::string(caption), std::string(text), icon, buttons});
  if (answering_ == Answering::ByDialogs) return PlatformHost::messageBox(caption, text, icon, buttons);
  // Any other caption gets Ok, whatever buttons it offers.
  return caption == host::kSigueMostrando ? sigueAnswer : host::Button::Ok;
}

host::StopAnswer RecordingHost::stopMessage(std::string_view text) {
  stops.emplace_back(text);
  // Runs after the text is recorded and before stopAnswer is read, so the hook can see this stop
  // in `stops` and still change its answer.
  if (onStop) onStop(*this);
  if (answering_ == Answering::ByDialogs) return PlatformHost::stopMessage(text);
  return stopAnswer;
}

void RecordingHost::setClipboard(std::string_view text) {
  clipboard = std::string(text);
  if (answering_ == Answering::ByDialogs) PlatformHost::setClipboard(text);
}

void RecordingHost::progressUserText(std::string_view text) {
  progressTexts.emplace_back(text);
  if (answering_ == Answering::ByDialogs) PlatformHost::progressUserText(text);
}

host::Status RecordingHost::selectEmployees(std::string_view sql) {
  selections.emplace_back(sql);
  return PlatformHost::selectEmployees(sql);
}

bool RecordingHost::nextEmployee() {
  if (onNextEmployee) onNextEmployee(*this);
  return PlatformHost::nextEmployee();
}

double RecordingHost::O_REVAPE(std::string_view grouping, int32_t start, int32_t end, std::string_view type,
                               uint8_t traceSwitch) {
  absenceTypes.emplace_back(type);
  return PlatformHost::O_REVAPE(grouping, start, end, type, traceSwitch);
}

}  // namespace fixture
