#include "app/csv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/cli.h"
#include "platform/texts/import_dialects.h"
#include "platform/texts/texts.h"

namespace app {

namespace {
constexpr size_t kBlock = size_t{64} * 1024;
}  // namespace

CsvReader::CsvReader(std::istream& in, std::string file, char separator)
    : in_(in), file_(std::move(file)), separator_(separator), buffer_(std::make_unique<char[]>(kBlock)) {}

// The line, and the column when it is not 0.
void CsvReader::refuseAt(int64_t line, int64_t column, const std::string& what) const {
  throw Refused(texts::csvRefusal(file_, line, column, what));
}

// The bytes of the sequence so far and the byte that breaks it (-1: none).
void CsvReader::refuseSequence(int byte) const {
  std::string bytes;
  const int n = sequenceBytes_ + (byte >= 0 ? 1 : 0);
  for (int i = 0; i < n; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02X", i > 0 ? " " : "", i < sequenceBytes_ ? sequence_[i] : byte);
    bytes += hex;
  }
  refuseAt(sequenceLine_, sequenceColumn_, texts::csvNotUtf8(bytes, n));
}

bool CsvReader::fill() {
  if (ended_) return false;
  errno = 0;
  in_.read(buffer_.get(), static_cast<std::streamsize>(kBlock));
  if (in_.bad()) throw Refused(texts::csvCannotRead(file_, texts::systemError(errno != 0 ? errno : EIO)));
  at_ = 0;
  end_ = static_cast<size_t>(in_.gcount());
  ended_ = end_ == 0;
  return !ended_;
}

// UTF-8 as the Unicode standard defines it (table 3-7): no overlong forms,
// no surrogates, nothing above U+10FFFF.
void CsvReader::check(unsigned char b) {
  if (wanted_ > 0) {
    if (b < low_ || b > high_) refuseSequence(b);
    sequence_[sequenceBytes_++] = b;
    codePoint_ = codePoint_ << 6 | (b & 0x3F);
    low_ = 0x80;
    high_ = 0xBF;
    if (--wanted_ == 0 && codePoint_ == 0xFEFF)
      refuseAt(sequenceLine_, sequenceColumn_, texts::csvByteOrderMarkInside());
    return;
  }
  if (b < 0x80) {
    if (b == 0) refuseAt(line_, column_ + 1, texts::csvNulByte());
    return;
  }
  sequenceLine_ = line_;
  sequenceColumn_ = column_ + 1;
  sequence_[0] = b;
  sequenceBytes_ = 1;
  if (b >= 0xC2 && b <= 0xDF) {
    wanted_ = 1;
    codePoint_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    wanted_ = 2;
    codePoint_ = b & 0x0F;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    wanted_ = 3;
    codePoint_ = b & 0x07;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  } else {
    refuseSequence(-1);
  }
}

int CsvReader::peek() {
  if (at_ == end_ && !fill()) {
    if (wanted_ > 0) refuseSequence(-1);
    return -1;
  }
  const unsigned char b = static_cast<unsigned char>(buffer_[at_]);
  if (!checked_) {
    // Only a NUL, a byte above ASCII or an open sequence needs a closer look.
    if (b - 1u >= 0x7Fu || wanted_ > 0) check(b);
    checked_ = true;
  }
  return b;
}

void CsvReader::take() {
  const unsigned char b = static_cast<unsigned char>(buffer_[at_++]);
  checked_ = false;
  if (++lineBytes_ > kMaxLineBytes) refuseAt(recordLine_, 0, texts::csvLineTooLong(kMaxLineBytes));
  if (b == '\n') {
    ++line_;
    column_ = 0;
  } else if ((b & 0xC0) != 0x80) {
    ++column_;
  }
}

void CsvReader::append(std::string& field, int byte) {
  if (field.size() >= kMaxFieldBytes) refuseAt(fieldLine_, fieldColumn_, texts::csvFieldTooLong(kMaxFieldBytes));
  field.push_back(static_cast<char>(byte));
}

// A byte-order mark at the very start, then the comment lines.
void CsvReader::skipComments() {
  if (fill() && end_ >= 3 && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) at_ = 3;
  for (;;) {
    lineBytes_ = 0;
    recordLine_ = line_;
    if (peek() != '#') return;
    for (int c = peek(); c >= 0; c = peek()) {
      take();
      if (c == '\n') break;
    }
  }
}

// Whether the byte just taken ends a line: LF, or CR then LF (taken too).
bool CsvReader::endsLine(int byte) {
  if (byte == '\n') return true;
  if (byte != '\r' || peek() != '\n') return false;
  take();
  return true;
}

// Whether the byte just taken separates fields. While the separator is
// still to be found, the first comma, semicolon or tab is the one.
bool CsvReader::separates(int byte) {
  if (separator_ != kDetectSeparator) return byte == separator_;
  if (byte != ',' && byte != ';' && byte != '\t') return false;
  separator_ = static_cast<char>(byte);
  return true;
}

void CsvReader::readRecord(std::vector<std::string>& fields) {
  for (;;) {
    std::string& field = fields.emplace_back();
    fieldLine_ = line_;
    fieldColumn_ = column_ + 1;
    if (peek() == '"') {
      const int64_t opened = line_;
      take();
      for (;;) {
        const int c = peek();
        if (c < 0) refuseAt(opened, 0, texts::csvQuoteNeverClosed());
        take();
        if (c == '"') {
          if (peek() != '"') break;
          take();
        }
        append(field, c);
      }
      const int c = peek();
      if (c < 0) return;
      take();
      if (separates(c)) continue;
      if (endsLine(c)) return;
      refuseAt(line_, 0, texts::csvTextAfterClosingQuote());
    }
    for (;;) {
      const int c = peek();
      if (c < 0) return;
      if (c == '"') refuseAt(line_, 0, texts::csvQuoteInsideField());
      take();
      if (separates(c)) break;
      if (endsLine(c)) return;
      append(field, c);
    }
  }
}

bool CsvReader::next(CsvRecord& record) {
  if (!started_) {
    started_ = true;
    skipComments();
  }
  for (;;) {
    lineBytes_ = 0;
    recordLine_ = line_;
    if (peek() < 0) return false;
    record.line = line_;
    record.fields.clear();
    readRecord(record.fields);
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // an empty line
    if (separator_ == kDetectSeparator) separator_ = ',';
    return true;
  }
}

std::ifstream openTextFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Refused(texts::csvIsFolder(path));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refused(texts::csvCannotRead(path, texts::systemError(errno)));
  return in;
}

}  // namespace app
