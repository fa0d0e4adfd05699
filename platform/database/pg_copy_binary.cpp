/*
 * Reads PostgreSQL's binary COPY stream from bytes that may arrive in pieces. headerLength() and
 * row() return how many bytes they took, or nullopt when more are needed, and throw Error on a
 * malformed stream; an incomplete header or row has to be offered again from its start. The fields
 * of a row point into the caller's bytes, and the conversion functions turn them from big-endian
 * into host values.
 */
#include "platform/database/pg_copy_binary.h"

#include <cstring>

#include "platform/database/error.h"
#include "platform/texts/pg_flujos.h"

namespace platform {
namespace {

constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // and its NUL: 11 bytes
constexpr size_t kSignatureLength = 11;
// Flag bits 0 to 15 are compatible extensions, to be ignored; bit 16 says
// every row carries an OID (never since PostgreSQL 12); the rest are
// reserved for changes a reader must not pass over.
constexpr uint32_t kFlagsRefused = 0xFFFF0000u;

// Unsigned bytes keep a value above 127 from sign-extending into the higher bits, and memcpy reads
// at any alignment. 00 00 01 02 gives 258.
uint32_t be32(const char* p) {
  unsigned char b[4];
  std::memcpy(b, p, 4);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}
uint64_t be64(const char* p) { return (uint64_t{be32(p)} << 32) | be32(p + 4); }
int16_t be16(const char* p) {
  unsigned char b[2];
  std::memcpy(b, p, 2);
  return static_cast<int16_t>((b[0] << 8) | b[1]);
}

void requireWidth(const BinaryField& f, int32_t width, const char* type) {
  if (f.length != width) throw Error(texts::pgFieldWidth(type, width, f.length));
}

}  // namespace

std::optional<int32_t> int32Of(const BinaryField& f) {
  if (f.isNull()) return std::nullopt;
  requireWidth(f, 4, "int4");
  return static_cast<int32_t>(be32(f.data));
}

std::optional<int64_t> int64Of(const BinaryField& f) {
  if (f.isNull()) return std::nullopt;
  requireWidth(f, 8, "int8");
  return static_cast<int64_t>(be64(f.data));
}

std::optional<double> float8Of(const BinaryField& f) {
  if (f.isNull()) return std::nullopt;
  requireWidth(f, 8, "float8");
  const uint64_t bits = be64(f.data);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::optional<int32_t> dayNumberOf(const BinaryField& f) {
  if (f.isNull()) return std::nullopt;
  requireWidth(f, 4, "date");
  // 0001-01-01 is day 1 and 9999-12-31 day 3652059, as host::parseIsoDate
  // takes them; in 64 bits, so that the server's infinities do not wrap.
  constexpr int64_t kLastDay = 3652059;
  const int64_t day = int64_t{static_cast<int32_t>(be32(f.data))} + kPgDateEpochDay;
  // An infinite date arrives as the largest or smallest int32, falls outside the range and gives
  // nullopt, the same answer as NULL.
  if (day < 1 || day > kLastDay) return std::nullopt;
  return static_cast<int32_t>(day);
}

std::optional<size_t> CopyBinaryParser::headerLength(std::string_view bytes) const {
  const size_t fixed = kSignatureLength + 4 + 4;
  if (bytes.empty()) return std::nullopt;
  if (bytes.size() < kSignatureLength) {
    // A short start is compared as far as it goes: PGCO waits for more, PGX is refused at once.
    if (std::memcmp(bytes.data(), kSignature, bytes.size()) != 0) throw Error(texts::pgCopySignature());
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), kSignature, kSignatureLength) != 0) throw Error(texts::pgCopySignature());
  if (bytes.size() < fixed) return std::nullopt;
  const uint32_t flags = be32(bytes.data() + kSignatureLength);
  if ((flags & kFlagsRefused) != 0) throw Error(texts::pgCopyFlags(flags));
  const int32_t extension = static_cast<int32_t>(be32(bytes.data() + kSignatureLength + 4));
  if (extension < 0) throw Error(texts::pgCopyHeaderExtension(extension));
  // The size is at least fixed (19) here, so the subtraction cannot wrap. An extension of 8 bytes
  // needs 27 in all.
  if (bytes.size() - fixed < static_cast<size_t>(extension)) return std::nullopt;
  return fixed + static_cast<size_t>(extension);
}

std::optional<size_t> CopyBinaryParser::row(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const int16_t count = be16(bytes.data());
  // The trailer is a count of -1 (FF FF), tested before the field count, which it would fail.
  if (count == -1) {
    state_ = Stage::AtEnd;
    return 2;
  }
  if (count != fields_) throw Error(texts::pgCopyFieldCount(count, fields_));
  size_t at = 2;
  for (BinaryField& f : row_) {
    if (bytes.size() - at < 4) return std::nullopt;
    const int32_t length = static_cast<int32_t>(be32(bytes.data() + at));
    at += 4;
    if (length < -1) throw Error(texts::pgCopyFieldLength(length));
    // A NULL has length -1 and no bytes after it: a row of a NULL and an int4 takes 2 + 4 + 4 + 4
    // = 14 bytes. When a later field is incomplete, row_ is left partly overwritten.
    f.data = bytes.data() + at;
    f.length = length;
    if (length > 0) {
      if (bytes.size() - at < static_cast<size_t>(length)) return std::nullopt;
      at += static_cast<size_t>(length);
    }
  }
  return at;
}

void CopyBinaryParser::refuseAfterTrailer() { throw Error(texts::pgCopyAfterTrailer()); }

void CopyBinaryParser::finish() const {
  // A stream cut exactly between two rows parses without error; only the trailer shows that it is
  // whole.
  if (state_ != Stage::AtEnd) throw Error(texts::pgCopyCut());
}

}  // namespace platform
