// The COPY binary parser on a table of streams, good and bad, each fed whole
// and a byte at a time (libpq may cut the stream anywhere); the field
// decoders on the server's own bytes; and a real server's COPY read back.
#include "platform/database/pg_copy_binary.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "platform/database/error.h"
#include "tests/support/pg_server.h"

namespace {

using platform::BinaryField;
using platform::CopyBinaryParser;

// Bytes of a stream, big-endian as the server writes them.
struct Bytes {
  // Each method appends to `b` and returns the object itself, so that a whole stream is written as
  // one chained expression ending in `.b`.
  std::string b;
  // The view carries its own length, so zero bytes inside a piece are appended too and do not end
  // it.
  Bytes& raw(std::string_view s) {
    b.append(s);
    return *this;
  }
  // Masking after the shift also writes negative numbers in two's complement: -1 gives FF FF, and
  // 258 gives 01 02.
  Bytes& i16(int v) {
    b += static_cast<char>((v >> 8) & 0xFF);
    b += static_cast<char>(v & 0xFF);
    return *this;
  }
  // The wide parameter takes both signed lengths such as -5 and unsigned flags such as 0x80000000;
  // only the low 32 bits are written, the highest byte first.
  Bytes& i32(int64_t v) {
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
    return *this;
  }
  // The signature is given with its length, 11, because it ends in a zero byte that a view made
  // from the bare literal would drop. After it come the flags, the extension's length and the
  // extension itself.
  Bytes& header(uint32_t flags = 0, std::string_view extension = {}) {
    raw(std::string_view("PGCOPY\n\377\r\n\0", 11)).i32(flags).i32(static_cast<int64_t>(extension.size()));
    return raw(extension);
  }
  // An empty text is written as length 0 and no bytes, which is not the same as `null()`, whose
  // length is -1.
  Bytes& field(std::string_view v) { return i32(static_cast<int64_t>(v.size())).raw(v); }
  Bytes& null() { return i32(-1); }
  // The trailer stands where the next row's field count would be, so -1 there ends the rows.
  Bytes& trailer() { return i16(-1); }
};

// "a|NULL;b|c;" of the rows, or "error: ..." of the first refusal.
std::string parsed(const std::string& stream, int fields, bool byteAtATime) {
  CopyBinaryParser parser(fields);
  std::string out;
  // Each field is copied into `out` during the call, so nothing refers to its bytes once the
  // parser goes on.
  auto onRow = [&](const BinaryField* f) {
    for (int i = 0; i < fields; ++i)
      out += (i ? "|" : "") + (f[i].isNull() ? std::string("NULL") : std::string(platform::textOf(f[i])));
    out += ";";
  };
  // A refusal can come from `feed` or from `finish`, so both are inside the try. The rows gathered
  // before it are dropped: a good row followed by a bad one gives only the error text.
  try {
    if (byteAtATime)
      for (size_t i = 0; i < stream.size(); ++i) parser.feed(std::string_view(stream).substr(i, 1), onRow);
    else
      parser.feed(stream, onRow);
    // A stream cut short looks like one whose next bytes are still to come; only this call says
    // that there are none.
    parser.finish();
  } catch (const platform::Error& e) {
    return "error: " + std::string(e.what());
  }
  return out;
}

TEST(CopyBinaryParser, ReadsGoodStreamsAndRefusesEveryMalformedOneWhateverTheCuts) {
  struct Case {
    const char* name;
    std::string stream;
    const char* want;  // the rows, or "!" and a part of the refusal
  };
  const Case cases[] = {
      {"no rows", Bytes().header().trailer().b, ""},
      {"texts, blanks kept, NULL, empty",
       Bytes().header().i16(2).field("E1  ").null().i16(2).field("").field("x").trailer().b, "E1  |NULL;|x;"},
      {"header extension skipped", Bytes().header(0, "abcd").i16(2).field("a").field("b").trailer().b, "a|b;"},
      {"compatible flags ignored", Bytes().header(0x0000FFFF).i16(2).field("a").field("b").trailer().b, "a|b;"},
      {"empty stream", "", "!terminó"},
      {"wrong signature", Bytes().raw("PGCOPY\n\377\r\nX").i32(0).i32(0).trailer().b, "!firma"},
      {"wrong from the first byte", "Q", "!firma"},
      {"rows with OIDs", Bytes().header(1u << 16).trailer().b, "!0x00010000"},
      {"reserved flag", Bytes().header(0x80000000u).trailer().b, "!0x80000000"},
      {"negative extension", Bytes().raw(std::string_view("PGCOPY\n\377\r\n\0", 11)).i32(0).i32(-5).trailer().b,
       "!-5 bytes"},
      {"extension longer than the stream", Bytes().raw(std::string_view("PGCOPY\n\377\r\n\0", 11)).i32(0).i32(1000).b,
       "!terminó"},
      {"row too wide", Bytes().header().i16(3).field("a").field("b").field("c").trailer().b, "!3 campos"},
      {"row of no fields", Bytes().header().i16(0).trailer().b, "!0 campos"},
      {"length below -1", Bytes().header().i16(2).field("a").i32(-2).trailer().b, "!-2 bytes"},
      {"length past the end", Bytes().header().i16(2).field("a").i32(50).raw("short").b, "!terminó"},
      {"huge length", Bytes().header().i16(2).field("a").i32(0x7FFFFFFF).b, "!terminó"},
      {"cut inside a row", Bytes().header().i16(2).field("a").b, "!terminó"},
      {"cut inside the trailer", Bytes().header().raw("\xFF").b, "!terminó"},
      {"no trailer", Bytes().header().i16(2).field("a").field("b").b, "!terminó"},
      {"bytes after the trailer", Bytes().header().trailer().raw("x").b, "!después"},
      {"a row after the trailer", Bytes().header().trailer().i16(2).field("a").field("b").b, "!después"},
  };
  // Every stream is parsed for rows of two fields, which is why the rows of three fields and of
  // none are refused.
  for (const Case& c : cases) {
    for (const bool byteAtATime : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteAtATime ? ", a byte at a time" : ", whole"));
      const std::string got = parsed(c.stream, 2, byteAtATime);
      // An empty `want` also takes this branch, as its first character is the terminating zero:
      // the stream of no rows must give exactly "".
      if (c.want[0] != '!') {
        EXPECT_EQ(got, c.want);
      } else {
        // Searching backwards from position 0 can match only at the start of the text.
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
        EXPECT_NE(got.find(c.want + 1), std::string::npos) << got;
      }
    }
  }
}

TEST(BinaryFields, DecodeTheServersBytesAndRefuseAWrongWidth) {
  // 2000-01-01 is day 0 of the server's dates.
  EXPECT_EQ(platform::kPgDateEpochDay, host::dayNumber(2000, 1, 1));
  // The field only points at the string's bytes, so the string must outlive it. A temporary passed
  // here lasts to the end of the full expression, long enough for the decoder to return its value.
  auto field = [](const std::string& bytes) { return BinaryField{bytes.data(), static_cast<int32_t>(bytes.size())}; };
  struct DayCase {
    int64_t serverDays;
    std::optional<int32_t> want;
  };
  // The server counts from 2000-01-01, which is the program's day 730120, so the sum of the two
  // gives the day. For 2014-01-01 that is 14 * 365 + 4 leap days = 5114 server days; for -730119
  // it is -730119 + 730120 = 1, the first day accepted.
  const DayCase days[] = {
      {0, host::dayNumber(2000, 1, 1)},
      {5114, host::dayNumber(2014, 1, 1)},
      {-730119, 1},                                       // 0001-01-01
      {-730120, std::nullopt},                            // the day before: year 0
      {3652059 - 730120, host::dayNumber(9999, 12, 31)},  // the last day the program has
      {3652060 - 730120, std::nullopt},
      {std::numeric_limits<int32_t>::max(), std::nullopt},  // 'infinity'
      {std::numeric_limits<int32_t>::min(), std::nullopt},  // '-infinity'
  };
  for (const DayCase& d : days) {
    const std::string b = Bytes().i32(d.serverDays).b;
    EXPECT_EQ(platform::dayNumberOf(field(b)), d.want) << d.serverDays;
  }
  EXPECT_EQ(platform::int32Of(field(Bytes().i32(-2).b)), -2);
  // The first four bytes are the high half: 1 and 2 make 4294967296 + 2. Swapped halves would give
  // 8589934593.
  EXPECT_EQ(platform::int64Of(field(Bytes().i32(1).i32(2).b)), (int64_t{1} << 32) + 2);
  EXPECT_EQ(platform::float8Of(field(Bytes().i32(0x3FF00000).i32(0).b)), 1.0);
  // A field made by default is a NULL. The number and date decoders give no value for it, but
  // `textOf` gives an empty text, so a caller that must tell NULL from '' has to ask `isNull`
  // first.
  EXPECT_EQ(platform::float8Of(BinaryField{}), std::nullopt);
  EXPECT_EQ(platform::dayNumberOf(BinaryField{}), std::nullopt);
  EXPECT_EQ(platform::textOf(BinaryField{}), "");
  const std::string three = "abc";
  // Three bytes are the width of no number or date, so each decoder must throw and not read beyond
  // the field.
  EXPECT_THROW((void)platform::int32Of(field(three)), platform::Error);
  EXPECT_THROW((void)platform::int64Of(field(three)), platform::Error);
  EXPECT_THROW((void)platform::float8Of(field(three)), platform::Error);
  EXPECT_THROW((void)platform::dayNumberOf(field(three)), platform::Error);
}

TEST(CopyBinaryParser, ReadsWhatTheServerSends) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase db;
  db.exec(
      "CREATE TABLE t (FILA bigint GENERATED ALWAYS AS IDENTITY, k bpchar COLLATE \"C\" DEFAULT '', "
      "f date, v double precision, n int)");
  db.exec(
      "INSERT INTO t (k, f, v, n) VALUES ('E1  ', '2014-01-01', 0.1, 7), ('', NULL, 'NaN', NULL), "
      "(NULL, 'infinity', '-Infinity', -1), ('ñ', '0001-01-01', 5e-324, 0)");
  std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.uri().c_str()), &PQfinish);
  ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK);
  // The order of this list fixes the indexes used in `onRow`: k is 0, f is 1, v is 2, n is 3 and
  // FILA is 4. Each column's type must also match its decoder, as a bigint read by `int32Of` has
  // the wrong width.
  std::unique_ptr<PGresult, decltype(&PQclear)> r(
      PQexec(c.get(), "COPY (SELECT k, f, v, n, FILA FROM t ORDER BY FILA) TO STDOUT (FORMAT binary)"), &PQclear);
  ASSERT_EQ(PQresultStatus(r.get()), PGRES_COPY_OUT);
  CopyBinaryParser parser(5);
  std::vector<std::string> rows;
  auto onRow = [&](const BinaryField* f) {
    const auto day = platform::dayNumberOf(f[1]);
    const auto v = platform::float8Of(f[2]);
    const auto n = platform::int32Of(f[3]);
    // The quotes make trailing blanks visible and tell an empty text from NULL.
    std::string row = f[0].isNull() ? "NULL" : "'" + std::string(platform::textOf(f[0])) + "'";
    // A NULL date and an infinite one both have no day, so both are shown as "-".
    row += " " + (day ? host::isoDate(*day) : "-");
    char value[32] = "NULL";
    // Seventeen significant digits are enough to tell any two doubles apart; 0.1 is therefore
    // shown as 0.10000000000000001.
    if (v) std::snprintf(value, sizeof value, "%.17g", *v);
    row += std::string(" ") + value;
    // FILA is an identity column and so never NULL, which lets its value be taken without a test;
    // n can be NULL and is tested.
    row += " " + (n ? std::to_string(*n) : "NULL") + " " + std::to_string(*platform::int64Of(f[4]));
    rows.push_back(row);
  };
  char* buffer;
  int length;
  // With 0 as its last argument libpq waits for data. It returns the length of each piece, -1 at
  // the end of the copy and -2 on an error, so the loop stops for both and the check after it
  // tells them apart.
  while ((length = PQgetCopyData(c.get(), &buffer, 0)) > 0) {
    parser.feed(std::string_view(buffer, static_cast<size_t>(length)), onRow);
    // libpq allocates each buffer and the caller frees it. It goes before the next `feed`, so the
    // parser cannot rely on a buffer from an earlier call.
    PQfreemem(buffer);
  }
  EXPECT_EQ(length, -1);
  parser.finish();
  const std::vector<std::string> want = {"'E1  ' 2014-01-01 0.10000000000000001 7 1", "'' - nan NULL 2",
                                         "NULL - -inf -1 3", "'ñ' 0001-01-01 4.9406564584124654e-324 0 4"};
  EXPECT_EQ(rows, want);
}

}  // namespace
