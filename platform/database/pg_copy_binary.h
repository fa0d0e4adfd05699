// PostgreSQL's COPY binary format, read as libpq hands it over
// (PQgetCopyData: any cut of the stream, usually one row a chunk), and the
// decoders of the field types the payroll reads in binary.
//
// The stream: an 11-byte signature, a 32-bit flags word and a header
// extension (its 32-bit length, then that many bytes, skipped); then rows,
// each a 16-bit field count and, per field, a 32-bit length and that many
// bytes, or -1 for NULL; then the trailer, a field count of -1. Every
// integer is big-endian. The same field layout is what a binary result of
// PQexecPrepared gives per value, so the decoders serve both.
//
// Malformed input (a wrong signature, flags this reader does not know, a
// row of another width, a length below -1, bytes after the trailer, a stream
// that ends inside a row) is refused with platform::Error naming what is
// wrong; no byte beyond what was handed over is ever read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One field's bytes as they lie in the stream or in a binary result.
struct BinaryField {
  const char* data = nullptr;
  int32_t length = -1;  // -1: NULL
  bool isNull() const { return length < 0; }
};

// The field's bytes (bpchar, text: as stored, trailing blanks included); a
// NULL reads as an empty text.
inline std::string_view textOf(const BinaryField& f) {
  return f.isNull() ? std::string_view() : std::string_view(f.data, static_cast<size_t>(f.length));
}
// int4, int8 and float8 fields; nullopt for NULL. Throw Error when the
// field is not of the type's width.
std::optional<int32_t> int32Of(const BinaryField& f);
std::optional<int64_t> int64Of(const BinaryField& f);
std::optional<double> float8Of(const BinaryField& f);

// Binary dates count days from 2000-01-01, which is the program's day
// 730120 (host/day_number.h).
inline constexpr int32_t kPgDateEpochDay = 730120;
// A date field as the program's day number; nullopt for NULL and for a
// date the program has no day for (before year 1 or after 9999, the
// server's +-infinity), as a date the program cannot parse. Throws Error
// when the field is not 4 bytes.
std::optional<int32_t> dayNumberOf(const BinaryField& f);

class CopyBinaryParser {
 public:
  // A stream of rows of `fields` fields each.
  explicit CopyBinaryParser(int fields) : fields_(fields), row_(static_cast<size_t>(fields)) {}

  // Takes the next bytes of the stream and calls onRow(const BinaryField*)
  // for each row completed by them, in order; the fields point into the
  // bytes handed over (or into this parser) and are valid only during the
  // call. The bytes of a row cut between chunks are kept until its end
  // comes. Throws Error on malformed input (and whatever onRow throws).
  template <class OnRow>
  void feed(std::string_view chunk, OnRow&& onRow) {
    if (!carry_.empty()) {
      carry_.append(chunk);
      const size_t used = parse(carry_, onRow);
      carry_.erase(0, used);
      return;
    }
    const size_t used = parse(chunk, onRow);
    carry_.assign(chunk.substr(used));
  }

  // The stream ended: throws Error unless it ended with its trailer.
  void finish() const;
  bool ended() const { return state_ == Stage::AtEnd; }
  int64_t rows() const { return rows_; }

 private:
  enum class Stage { AtHeader, InRows, AtEnd };

  // Parses what `bytes` holds whole; returns how many bytes were used.
  template <class OnRow>
  size_t parse(std::string_view bytes, OnRow& onRow) {
    size_t at = 0;
    if (state_ == Stage::AtHeader) {
      const std::optional<size_t> header = headerLength(bytes);
      if (!header) return 0;
      at = *header;
      state_ = Stage::InRows;
    }
    while (at < bytes.size()) {
      if (state_ == Stage::AtEnd) refuseAfterTrailer();
      const std::optional<size_t> used = row(bytes.substr(at));
      if (!used) break;
      at += *used;
      if (state_ == Stage::InRows) {
        ++rows_;
        onRow(static_cast<const BinaryField*>(row_.data()));
      }
    }
    return at;
  }

  // The header's length once it is whole (checked); nullopt until then.
  std::optional<size_t> headerLength(std::string_view bytes) const;
  // One row (or the trailer) at the start of `bytes` into row_; its length
  // once it is whole, nullopt until then.
  std::optional<size_t> row(std::string_view bytes);
  [[noreturn]] static void refuseAfterTrailer();

  int fields_;
  std::vector<BinaryField> row_;
  Stage state_ = Stage::AtHeader;
  int64_t rows_ = 0;
  std::string carry_;
};

}  // namespace platform
