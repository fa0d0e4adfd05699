// The host's SQL texts: a selection is at most kMaxSqlText characters
// (host_facts.h). The data is UTF-8 now, so the limit counts characters,
// not bytes: a query of kMaxSqlText characters with accented letters in it
// is taken whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host_facts.h"
#include "host/utf8_text.h"

namespace host {

// The characters of an SQL text, counted as every width of the host is.
inline size_t sqlTextLength(std::string_view sql) { return utf8::characterCount(sql); }

}  // namespace host
