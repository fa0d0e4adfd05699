#include "app/csv.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/cli.h"

namespace app {

CsvReader::CsvReader(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {
  if (std::string_view(text_).substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  // Comments before the first record.
  while (at_ < text_.size() && text_[at_] == '#') {
    const size_t eol = text_.find('\n', at_);
    at_ = eol == std::string::npos ? text_.size() : eol + 1;
    ++line_;
  }
}

bool CsvReader::next(CsvRecord& record) {
  const std::string_view text = text_;
  size_t& i = at_;
  auto bad = [&](int64_t line, const std::string& what) {
    throw Refused("retefuente: " + file_ + " line " + std::to_string(line) + ": " + what);
  };
  auto lineEnd = [&](size_t k) { return text[k] == '\n' || (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n'); };

  while (i < text.size()) {
    record.line = line_;
    record.fields.clear();
    bool endOfRecord = false;
    while (!endOfRecord) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        const int64_t opened = line_;
        ++i;
        for (;;) {
          if (i >= text.size()) bad(opened, "a quoted field is never closed");
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field.push_back('"');
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line_;
          field.push_back(c);
        }
        if (i < text.size() && text[i] != ',' && !lineEnd(i)) bad(line_, "text after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != ',' && !lineEnd(i)) {
          if (text[i] == '"') bad(line_, "a quote inside a field that does not start with a quote");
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
        ++line_;
        endOfRecord = true;
      }
    }
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // an empty line
    return true;
  }
  return false;
}

std::string readTextFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Refused("retefuente: " + path + " is a folder, not a CSV file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused("retefuente: cannot read " + path + ": " + std::strerror(errno));
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw Refused("retefuente: cannot read " + path + ": " + std::strerror(errno));
  return text;
}

}  // namespace app
