#include "platform/texts/texts.h"

namespace texts {

std::string commandPrefix(std::string_view command) {
  std::string out = "retefuente";
  if (!command.empty()) out.append(" ").append(command);
  return out + ": ";
}

}  // namespace texts
