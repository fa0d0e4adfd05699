// `retefuente uvt DB AÑO VALOR [--reemplazar]`: the UVT value of a year, as
// DIAN publishes it each November or December, into the payroll database
// (ESSO, NOMBRE 'UVT'), in one transaction with bound values. A value
// already stored for the year is changed only with --reemplazar: a run's
// figures depend on it, and a mistyped year must not overwrite a good one.
#include <cmath>
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/session.h"
#include "host/number_text.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/texts/database_files.h"
#include "platform/texts/ley.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

// Beyond this the payroll's figures have no room (platform/database reads a
// magnitude of 1e15 or more as 0).
constexpr double kLargest = 1e15;

std::string yearOf(const std::string& text) {
  if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string::npos || text[0] == '0')
    throw Refused(texts::uvtYearBad(text));
  return text;
}

double valueOf(const std::string& text) {
  const host::Converted<double> c = host::convertReal(text);
  if (text.empty() || c.fault != host::NumberFault::None || !(c.value > 0) || !(c.value < kLargest))
    throw Refused(texts::uvtValueBad(text));
  return c.value;
}

}  // namespace

int uvtCommand(const std::vector<std::string>& words) {
  const Arguments args("uvt", words, {}, {"--reemplazar"});
  args.expectPositional({"BD", "AÑO", "VALOR"});
  const std::string& word = args.positional()[0];
  const std::string path = platform::databaseDisplayName(word);
  const std::string year = yearOf(args.positional()[1]);
  const double value = valueOf(args.positional()[2]);
  const std::string shown = host::realText(value);

  const std::unique_ptr<platform::SqlSession> session = openSession(word, "uvt");
  platform::SqlSession& database = *session;
  execSql(database, database.dialect().beginWrite(), "uvt");
  std::string message;
  try {
    const platform::Rows stored =
        database.query("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = ?1", {std::string_view(year)});
    if (stored.empty()) {
      database.query("INSERT INTO ESSO (NOMBRE, ANO, VALOR) VALUES ('UVT', ?1, ?2)", {std::string_view(year), value});
      message = texts::uvtAdded(path, year, shown);
    } else {
      const std::string before = host::realText(host::textToReal(stored[0][0]));
      if (before == shown) {
        message = texts::uvtAlreadyThere(path, year, shown);
      } else {
        if (!args.has("--reemplazar")) throw Refused(texts::uvtOtherValue(path, year, before, shown));
        database.query("UPDATE ESSO SET VALOR = ?2 WHERE NOMBRE = 'UVT' AND ANO = ?1", {std::string_view(year), value});
        message = texts::uvtReplaced(path, year, before, shown);
      }
    }
    execSql(database, "COMMIT", "uvt");
  } catch (const platform::Error& e) {
    rollbackQuietly(database);
    throw Refused(texts::commandPrefix("uvt") + e.what());
  } catch (...) {
    rollbackQuietly(database);
    throw;
  }
  try {
    database.close();
  } catch (const platform::Error& e) {
    throw Refused(texts::databaseNotClosed(e.what()));
  }
  std::cout << message << "\n";
  return kDone;
}

}  // namespace app
