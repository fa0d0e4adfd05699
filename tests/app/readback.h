// What app tests read back and write as outside tools do: a table's rows as
// SQLite quotes them, a PDF's text by pdftotext (poppler), and a text in
// another encoding by glibc's iconv.
#pragma once

#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace apptest {

// Every row of `table`, in the order stored, each column quoted.
inline std::vector<std::string> quotedRows(const std::string& db, const std::string& table) {
  Db d(db);
  std::string columns;
  for (const std::string& c : d.column("SELECT name FROM pragma_table_info('" + table + "')"))
    columns += (columns.empty() ? "" : " || '|' || ") + std::string("quote(") + c + ")";
  return d.column("SELECT " + columns + " FROM " + table + " ORDER BY rowid");
}

// The text of a PDF as `pdftotext -layout` lays it out.
inline std::string pdfLayoutText(const std::string& path) {
  std::string text;
  if (FILE* p = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    ::pclose(p);
  }
  return text;
}

// The UTF-8 text in the encoding `to` (an iconv name).
inline std::string encoded(const std::string& utf8, const char* to) {
  iconv_t cd = ::iconv_open(to, "UTF-8");
  std::string in = utf8, out(utf8.size() * 4 + 8, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  const size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
  ::iconv_close(cd);
  EXPECT_NE(done, static_cast<size_t>(-1)) << to;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace apptest
