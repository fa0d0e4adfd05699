// Comma-separated values as RFC 4180 writes them: fields separated by
// commas, records by CR LF or LF, a field in double quotes may hold commas,
// line breaks and doubled quotes. Besides: a UTF-8 byte-order mark at the
// start is skipped, lines starting with '#' before the first record are
// comments (the reference data files carry their sources there), and a
// record that is one empty line is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CsvRecord {
  int64_t line = 0;  // the line on which the record starts, from 1
  std::vector<std::string> fields;
};

// Splits the whole text into records. Throws app::Refused naming `file`, the
// line and what is wrong (a quote inside an unquoted field, text after a
// closing quote, a quote left open).
std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& file);

// Reads and splits a file; throws app::Refused when it cannot be read.
std::vector<CsvRecord> readCsvFile(const std::string& path);

}  // namespace app
