// The host's SQL texts: a selection is at most kMaxSqlText characters, the
// size of the host's SQL text buffers (10040 bytes, one character a byte on
// the host the data comes from, and the end mark). The data is UTF-8 now,
// so the limit counts characters, not bytes: a query of 10039 characters
// with accented letters in it is taken whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/utf8_text.h"

namespace host {

inline constexpr size_t kMaxSqlText = 10039;

// The characters of an SQL text, counted as every width of the host is.
inline size_t sqlTextLength(std::string_view sql) { return utf8::characterCount(sql); }

}  // namespace host
