// Comma-separated values as RFC 4180 writes them: fields separated by
// commas, records by CR LF or LF, a field in double quotes may hold commas,
// line breaks and doubled quotes. Besides: a UTF-8 byte-order mark at the
// start is skipped, lines starting with '#' before the first record are
// comments (the reference data files carry their sources there), and a
// record that is one empty line is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CsvRecord {
  int64_t line = 0;  // the line on which the record starts, from 1
  std::vector<std::string> fields;
};

// Reads the records of a text one at a time (a big file is never held as
// records all at once).
class CsvReader {
 public:
  // `file` names the text in messages.
  CsvReader(std::string text, std::string file);
  // The next record; false at the end. Throws app::Refused naming the file,
  // the line and what is wrong (a quote inside an unquoted field, text after
  // a closing quote, a quote left open).
  bool next(CsvRecord& record);

 private:
  std::string text_;
  std::string file_;
  size_t at_ = 0;
  int64_t line_ = 1;
};

// The whole content of a file; throws app::Refused when it cannot be read.
std::string readTextFile(const std::string& path);

}  // namespace app
