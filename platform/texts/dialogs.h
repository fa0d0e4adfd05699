// The texts of the host's windows on a terminal (platform/terminal): the
// destination dialog, the questions and their prompts, the message boxes and
// the stop message as lines, and the progress line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace texts {

std::string destinationMenu();
std::string destinationPrompt();
std::string destinationUnknown(std::string_view typed);
// A message box as one line: its caption in brackets, then its text.
std::string messageBoxLine(std::string_view caption, std::string_view text);
std::string yesNoPrompt(bool deflt);
// The prompt of "Sigue Mostrando?", which also takes "todos".
std::string sigueMostrandoPrompt();
std::string stopMessageLine(std::string_view text);
std::string clipboardLine(std::string_view query);
std::string stopPrompt();
std::string printPrompt(std::string_view pdf);

// The progress line: the window's title and the employee's name, and, once
// the selection is known, the employees done of the selected ones and the
// time left.
std::string progressLine(std::string_view title, std::string_view text);
std::string progressLine(std::string_view title, std::string_view text, size_t done, size_t total,
                         std::optional<std::chrono::seconds> left);
// "42 s", "3 min 05 s", "1 h 02 min".
std::string timeLeft(std::chrono::seconds left);

}  // namespace texts
