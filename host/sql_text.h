// The host's SQL texts: a selection is at most kMaxSqlText characters, the
// size of the host's SQL text buffers (10040 bytes, one character a byte on
// the host the data comes from, and the end mark). The data is UTF-8 now,
// so the limit counts characters, not bytes: a query of 10039 characters
// with accented letters in it is taken whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

inline constexpr size_t kMaxSqlText = 10039;

// The characters of an SQL text: every byte that does not continue a UTF-8
// sequence (0x80 to 0xBF) starts one.
inline size_t sqlTextLength(std::string_view sql) {
  size_t characters = 0;
  for (char c : sql) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters;
}

}  // namespace host
