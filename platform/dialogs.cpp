/*
 * Gives every question a fixed reply and shows nothing: message boxes return Ok, a stop message
 * ends the application and printing is declined. Only the clipboard's text is kept.
 */
#include "platform/dialogs.h"

namespace platform {

Dialogs::Dialogs(Answers answers) : answers_(std::move(answers)) {}
// Only `cancel` decides; SYF's print settings stay untouched.
void Dialogs::O_GETDEV(uint8_t& GLOBALRESPONSE, std::string_view) { GLOBALRESPONSE = answers_.cancel ? 0 : 1; }
void Dialogs::progressOpen(std::string_view) {}
void Dialogs::progressUserText(std::string_view) {}
void Dialogs::progressClose() {}
host::Button Dialogs::messageBox(std::string_view, std::string_view, host::Icon, host::Buttons) {
  return host::Button::Ok;
}
host::StopAnswer Dialogs::stopMessage(std::string_view) { return host::StopAnswer::End; }
void Dialogs::setClipboard(std::string_view text) { clipboard_ = std::string(text); }
void Dialogs::notice(std::string_view) {}
bool Dialogs::askPrint(std::string_view) { return false; }

}  // namespace platform
