// A text file in another encoding read as UTF-8: a stream buffer over the
// file that converts each block with glibc's iconv as it is read, so that
// memory stays flat whatever the file's size, and what comes out is UTF-8
// that the CSV reader checks as it checks any file.
//
// The encodings are those a spreadsheet saves CSV files in: Windows-1252
// (Excel on a Spanish Windows), ISO-8859-1 and -15, UTF-16 (Excel's
// "Unicode text", with its byte-order mark). A byte the encoding does not
// define (0x81 in Windows-1252) and a file that ends inside a character are
// refused, naming the file, the line and the column (in characters) where
// they stand, so that the database never holds a text the file did not say.
#pragma once

#include <iconv.h>

#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace app {

// The encoding a user gives (--codificacion), in any case: "utf-8" (the
// default, read as it is: returns ""), "windows-1252" or "cp1252",
// "iso-8859-1" or "latin1", "iso-8859-15" or "latin9", "utf-16". Returns
// the name iconv knows it by; throws Refused for any other.
std::string iconvEncoding(std::string_view given);

class DecodingBuffer : public std::streambuf {
 public:
  // Reads `in` (which must outlive the buffer) as text in `encoding`, an
  // iconvEncoding() name; `file` names it in messages. The stream that reads
  // this buffer must let its exceptions through (exceptions(badbit)): a
  // refusal is thrown as app::Refused from underflow().
  DecodingBuffer(std::istream& in, std::string encoding, std::string file);
  ~DecodingBuffer() override;
  DecodingBuffer(const DecodingBuffer&) = delete;
  DecodingBuffer& operator=(const DecodingBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  bool readMore();
  void count(const char* from, const char* to);
  [[noreturn]] void refuse(const std::string& what) const;

  std::istream& in_;
  std::string encoding_, file_;
  iconv_t converter_;
  std::unique_ptr<char[]> raw_, out_;
  size_t rawAt_ = 0, rawEnd_ = 0;
  bool ended_ = false;
  // Where the next character converted stands: its line, and the characters
  // of that line before it.
  int64_t line_ = 1, column_ = 0;
};

}  // namespace app
