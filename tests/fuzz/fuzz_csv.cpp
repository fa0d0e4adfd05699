// The CSV import on any bytes: the first byte chooses a table of the payroll
// schema, the rest is the file that `retefuente import` loads into it.
//
// Properties besides not crashing:
// - the CSV reader either refuses (app::Refused) or gives records on
//   increasing lines that, written back with every field quoted, parse to the same
//   fields;
// - a text it reads whole is UTF-8 (after a byte-order mark at its start)
//   without a NUL byte or another byte-order mark, its fields and lines
//   within their limits;
// - loadCsvIntoTable either refuses, leaving the table as it was, or adds
//   one row per record after the header;
// - the same bytes as a spreadsheet's file (separator found in the header,
//   Windows-1252 or UTF-16 converted on the way in, by the parity of their
//   length) are refused, leaving the table as it was, or loaded with every
//   value stored valid UTF-8.
// Each load runs inside a transaction that is rolled back, so every input
// meets the same empty tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/csv.h"
#include "app/csv_table.h"
#include "platform/database/error.h"
#include "platform/database/schema.h"
#include "platform/database/sqlite_toolkit.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const char* const kTables[] = {"EMP", "PRF",          "VSY",         "TNM",       "CPT", "PARAMETROS", "ESSO",
                               "TIM", "AGRUPACIONES", "MOVIMIENTOS", "VARIABLES", "EMV", "RRU"};

struct Scratch {
  platform::Connection db;
  std::string file;
  Scratch() {
    if (!db.open(":memory:", platform::Access::Create).ok()) std::abort();
    platform::createSchema(db);
    const char* tmp = std::getenv("TMPDIR");
    file = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_csv_" + std::to_string(::getpid()) + ".csv";
  }
  ~Scratch() { std::remove(file.c_str()); }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::string quotedCsv(const std::vector<app::CsvRecord>& records) {
  std::string out;
  for (const app::CsvRecord& r : records) {
    for (size_t f = 0; f < r.fields.size(); ++f) {
      if (f > 0) out += ',';
      out += '"';
      for (char c : r.fields[f]) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

std::vector<app::CsvRecord> readAll(const std::string& text, const char* file) {
  std::istringstream in(text);
  app::CsvReader reader(in, file);
  std::vector<app::CsvRecord> records;
  app::CsvRecord r;
  while (reader.next(r)) records.push_back(r);
  return records;
}

// Whether the text is UTF-8 without NUL and U+FEFF: each character decoded,
// then its code point checked against the form it took.
bool plainUtf8(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > t.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(t[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0 || cp == 0xFEFF) return false;
    i += n;
  }
  return true;
}

int64_t rowCount(platform::Connection& db, const std::string& table) {
  platform::Statement s;
  if (!s.prepare(db, "SELECT count(*) FROM " + table).ok() || !s.next()) return -1;
  return s.integer(0);
}

void exec(platform::Connection& db, const char* sql) {
  if (const host::Status s = db.exec(sql); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", sql, s.text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string table = kTables[in.byte() % (sizeof kTables / sizeof kTables[0])];
  const std::string text = in.rest();

  std::vector<app::CsvRecord> records;
  bool parsed = true;
  try {
    records = readAll(text, "fuzz.csv");
  } catch (const app::Refused&) {
    parsed = false;
  }
  if (parsed) {
    const std::string_view body = std::string_view(text).substr(text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
    FUZZ_CHECK(plainUtf8(body), "read whole: " + fuzz::visible(text));
    for (const app::CsvRecord& r : records)
      for (const std::string& field : r.fields) FUZZ_CHECK(field.size() <= app::kMaxFieldBytes, "a long field");
    for (size_t i = 1; i < records.size(); ++i)
      FUZZ_CHECK(records[i].line > records[i - 1].line, "record " + std::to_string(i));
    std::vector<app::CsvRecord> again;
    try {
      again = readAll(quotedCsv(records), "again.csv");
    } catch (const app::Refused& e) {
      FUZZ_CHECK(false, std::string("the quoted records are refused: ") + e.what());
    }
    FUZZ_CHECK(again.size() == records.size(), fuzz::visible(text));
    for (size_t i = 0; i < records.size(); ++i)
      FUZZ_CHECK(again[i].fields == records[i].fields, "record " + std::to_string(i) + " of " + fuzz::visible(text));
  }

  Scratch& s = scratch();
  {
    std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  exec(s.db, "BEGIN");
  const int64_t before = rowCount(s.db, table);
  bool loaded = false;
  int64_t rows = 0;
  try {
    rows = app::loadCsvIntoTable(s.db, table, s.file);
    loaded = true;
  } catch (const app::Refused&) {
  } catch (const platform::Error&) {
  }
  const int64_t after = rowCount(s.db, table);
  if (loaded) {
    FUZZ_CHECK(parsed && !records.empty() && rows == static_cast<int64_t>(records.size()) - 1,
               std::to_string(rows) + " rows from " + std::to_string(records.size()) + " records");
    FUZZ_CHECK(after == before + rows, std::to_string(after) + " rows after loading " + std::to_string(rows));
  } else {
    FUZZ_CHECK(after == before, "a refused file left " + std::to_string(after - before) + " rows in " + table);
  }
  exec(s.db, "ROLLBACK");

  exec(s.db, "BEGIN");
  app::ImportOptions spreadsheet;
  spreadsheet.encoding = text.size() % 2 == 0 ? "UTF-16" : "WINDOWS-1252";
  bool converted = false;
  try {
    (void)app::importCsv(s.db, table, s.file, spreadsheet);
    converted = true;
  } catch (const app::Refused&) {
  } catch (const platform::Error&) {
  }
  if (converted) {
    for (const auto& row : s.db.query("SELECT * FROM " + table))
      for (const std::string& value : row)
        FUZZ_CHECK(plainUtf8(value), spreadsheet.encoding + ": " + fuzz::visible(value));
  } else {
    FUZZ_CHECK(rowCount(s.db, table) == before, "a refused " + spreadsheet.encoding + " file left rows in " + table);
  }
  exec(s.db, "ROLLBACK");
  return 0;
}
