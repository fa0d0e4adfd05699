// The COPY binary stream a PostgreSQL server sends, as any bytes: the input
// gives the row width the reader expects, the sizes of the chunks the stream
// is cut into (libpq may hand it over cut anywhere), and the stream.
//
// Properties besides not crashing and never reading past what was handed
// over (the sanitizers watch):
// - fed whole or cut into chunks, the parser gives the same rows, field by
//   field, and refuses the same streams with the same text;
// - it refuses only with platform::Error, and the rows it gave before
//   a refusal are the rows of the stream's start;
// - every field decodes as int4, int8, float8 or date, or is refused with
//   platform::Error for its width; a date is a day of years 1 to 9999 or none.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/database/error.h"
#include "platform/database/pg_copy_binary.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Outcome {
  std::vector<std::string> rows;  // the fields, each with its length
  std::string refusal;
};

void decodeAll(const platform::BinaryField& f) {
  try {
    (void)platform::int32Of(f);
  } catch (const platform::Error&) {
  }
  try {
    (void)platform::int64Of(f);
  } catch (const platform::Error&) {
  }
  try {
    (void)platform::float8Of(f);
  } catch (const platform::Error&) {
  }
  try {
    const std::optional<int32_t> day = platform::dayNumberOf(f);
    FUZZ_CHECK(!day || (*day >= 1 && *day <= 3652059), std::to_string(*day));
  } catch (const platform::Error&) {
  }
}

Outcome parse(const std::string& stream, int fields, const std::vector<size_t>& cuts) {
  Outcome out;
  platform::CopyBinaryParser parser(fields);
  auto onRow = [&](const platform::BinaryField* f) {
    std::string row;
    for (int i = 0; i < fields; ++i) {
      decodeAll(f[i]);
      row += std::to_string(f[i].length) + ":" + std::string(platform::textOf(f[i])) + ";";
    }
    out.rows.push_back(row);
  };
  try {
    size_t at = 0;
    for (size_t i = 0; at < stream.size(); ++i) {
      const size_t n = cuts.empty() ? stream.size() : std::max<size_t>(1, cuts[i % cuts.size()]);
      parser.feed(std::string_view(stream).substr(at, n), onRow);
      at += n;
    }
    parser.finish();
  } catch (const platform::Error& e) {
    out.refusal = e.what();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int fields = 1 + in.byte() % 8;
  std::vector<size_t> cuts(in.byte() % 4);
  for (size_t& c : cuts) c = in.byte();
  const std::string stream = in.rest();

  const Outcome whole = parse(stream, fields, {});
  const Outcome cut = parse(stream, fields, cuts.empty() ? std::vector<size_t>{1} : cuts);
  FUZZ_CHECK(whole.refusal == cut.refusal, fuzz::visible(whole.refusal) + " | " + fuzz::visible(cut.refusal));
  FUZZ_CHECK(whole.rows == cut.rows,
             std::to_string(whole.rows.size()) + " rows whole, " + std::to_string(cut.rows.size()) + " cut");
  return 0;
}
