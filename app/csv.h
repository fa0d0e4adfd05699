// Comma-separated values as RFC 4180 writes them: fields separated by
// commas, records by CR LF or LF, a field in double quotes may hold commas,
// line breaks and doubled quotes. Besides: a UTF-8 byte-order mark at the
// start is skipped, lines starting with '#' before the first record are
// comments (the reference data files carry their sources there), and a
// record that is one empty line is skipped.
//
// The separator may be given, or found in the first record (the header
// line, which names columns and so holds no separator inside a name): the
// first comma, semicolon or tab outside quotes is the file's separator, and
// a header of one column is read with commas. Spreadsheets write ';' where
// the comma is the decimal mark (Colombia), and tabs in "text" files.
//
// The text is read as a stream, a block at a time, and every byte is checked
// as it comes: the text must be UTF-8 without NUL bytes and without a
// byte-order mark (U+FEFF) past its very start; a field holds at most
// kMaxFieldBytes bytes and a line (a record, with the line breaks inside its
// quoted fields; a comment line) at most kMaxLineBytes. The first byte at
// fault is refused at once, so that memory stays flat and any input ends
// soon, whatever it holds (/dev/zero, /dev/urandom, a file without line
// breaks).
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr size_t kMaxFieldBytes = size_t{64} * 1024;
inline constexpr size_t kMaxLineBytes = size_t{1024} * 1024;

struct CsvRecord {
  int64_t line = 0;  // the line on which the record starts, from 1
  std::vector<std::string> fields;
};

// Reads the records of a stream one at a time.
class CsvReader {
 public:
  // Reads `in`, which must outlive the reader; `file` names it in messages.
  // `separator` ',', ';' or '\t', or kDetectSeparator.
  CsvReader(std::istream& in, std::string file, char separator = ',');
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; false at the end. Throws app::Refused naming the file,
  // the line (and the column, in characters from 1, where it tells) and what
  // is wrong: a quote inside an unquoted field, text after a closing quote, a
  // quote left open, a NUL byte, bytes that are not UTF-8, a byte-order mark
  // past the start, a field or a line over its limit, a failed read.
  bool next(CsvRecord& record);

  // The separator in use: the one given, or once the first record is read,
  // the one found (',' when it had none).
  char separator() const { return separator_ == kDetectSeparator ? ',' : separator_; }

  static constexpr char kDetectSeparator = 0;

 private:
  bool separates(int byte);
  int peek();   // the next byte, checked; -1 at the end of the text
  void take();  // past the byte peek() gave
  void append(std::string& field, int byte);
  bool endsLine(int byte);
  void check(unsigned char byte);
  bool fill();
  void skipComments();
  void readRecord(std::vector<std::string>& fields);
  [[noreturn]] void refuseAt(int64_t line, int64_t column, const std::string& what) const;
  [[noreturn]] void refuseSequence(int byte) const;

  std::istream& in_;
  std::string file_;
  char separator_;
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, end_ = 0;
  bool checked_ = false;  // the byte at at_ has been checked
  bool ended_ = false;    // the stream has no more bytes
  bool started_ = false;  // the byte-order mark and the comments are behind
  int64_t line_ = 1;
  int64_t column_ = 0;      // characters of the line before the byte at at_
  size_t lineBytes_ = 0;    // bytes of the current line (record or comment) so far
  int64_t recordLine_ = 1;  // where that line starts
  int64_t fieldLine_ = 0, fieldColumn_ = 0;
  // The UTF-8 sequence being checked: the bytes still wanted, the range of
  // the next one, the code point so far, its bytes and where it starts.
  int wanted_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
  uint32_t codePoint_ = 0;
  unsigned char sequence_[4] = {};
  int sequenceBytes_ = 0;
  int64_t sequenceLine_ = 0, sequenceColumn_ = 0;
};

// A file opened for a CsvReader; throws app::Refused when it cannot be read
// (or is a folder).
std::ifstream openTextFile(const std::string& path);

}  // namespace app
