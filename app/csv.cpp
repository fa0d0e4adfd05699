#include "app/csv.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/cli.h"

namespace app {

namespace {

[[noreturn]] void bad(const std::string& file, int64_t line, const std::string& what) {
  throw Refused("retefuente: " + file + " line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::vector<CsvRecord> parseCsv(std::string_view text, const std::string& file) {
  std::vector<CsvRecord> records;
  size_t i = 0;
  int64_t line = 1;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;

  // Comments before the first record.
  while (i < text.size() && text[i] == '#') {
    const size_t eol = text.find('\n', i);
    if (eol == std::string_view::npos) return records;
    i = eol + 1;
    ++line;
  }

  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    bool endOfRecord = false;
    while (!endOfRecord) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        const int64_t opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) bad(file, opened, "a quoted field is never closed");
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field.push_back('"');
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field.push_back(c);
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < text.size() &&
                                                                       text[i + 1] == '\n'))
          bad(file, line, "text after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n') {
          if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') break;
          if (text[i] == '"') bad(file, line, "a quote inside a field that does not start with a quote");
          field.push_back(text[i++]);
        }
      }
      record.fields.push_back(std::move(field));
      if (i >= text.size()) {
        endOfRecord = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        i += text[i] == '\r' ? 2 : 1;  // CR LF or LF
        ++line;
        endOfRecord = true;
      }
    }
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // an empty line
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<CsvRecord> readCsvFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Refused("retefuente: " + path + " is a folder, not a CSV file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused("retefuente: cannot read " + path + ": " + std::strerror(errno));
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw Refused("retefuente: cannot read " + path + ": " + std::strerror(errno));
  return parseCsv(text, path);
}

}  // namespace app
