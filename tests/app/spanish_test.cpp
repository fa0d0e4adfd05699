// Every text the command shows a payroll clerk is Spanish: the help of each
// command, refusals, and what a normal init, demo, import, run and check
// print. A short list of English words that Spanish never uses is enough to
// catch a text left in English (the commands' own names, such as run and
// import, are the host's and stay).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/app/command.h"

namespace {

using apptest::Folder;

const std::regex kEnglish(
    "\\b(the|is|are|not|of|and|with|could|cannot|can|file|folder|database|table|option|unknown|missing|expected|"
    "default|usage|printer|report|employee|employees|failed|written|created|loaded|row|rows|line|column|page|"
    "pages|copies|done|exit|status|preview|given|none|must|holds|read|value|found|refused|such|than)\\b",
    std::regex::icase);

// The first English word in `text`, with the line it is on; empty when none.
std::string englishIn(const std::string& text) {
  std::smatch m;
  if (!std::regex_search(text, m, kEnglish)) return {};
  const size_t at = static_cast<size_t>(m.position(0));
  const size_t before = text.rfind('\n', at);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  return "'" + m.str(0) + "' in: " + text.substr(start, text.find('\n', at) - start);
}

TEST(Spanish, EveryTextACommandShowsIsSpanish) {
  Folder f;
  apptest::writeFile(f / "tnm.csv", "TIPO_NOM,NOMBRE\n05,NOMINA DE PRUEBA\n");
  apptest::writeFile(f / "malo.csv", "TIPO_NOM,NOMBRE\n06\n");
  const std::vector<std::vector<std::string>> situations = {
      {"--help"},
      {"--version"},
      {"init", "--help"},
      {"demo", "--help"},
      {"import", "--help"},
      {"run", "--help"},
      {"traza", "--help"},
      {"verificar", "--help"},
      {},
      {"correr"},
      {"init", "vacia.db"},
      {"init", "vacia.db"},
      {"demo", "empresa.db", "--empleados", "15"},
      {"demo", "otra.db", "--empleados", "0"},
      {"demo", "otra.db", "--semilla"},
      {"import", "empresa.db", "TNM", "tnm.csv"},
      {"import", "empresa.db", "TNM", "malo.csv"},
      {"import", "empresa.db", "NADA", "tnm.csv"},
      {"import", "empresa.db", "TNM"},
      {"run"},
      {"run", "empresa.db", "--todo"},
      {"run", "empresa.db", "--horizontal=si"},
      {"run", "empresa.db", "--destino", "Pantala"},
      {"run", "empresa.db", "--desde", "2014-11-30", "--hasta", "2013-12-01"},
      {"run", "empresa.db", "--salida", "no/hay/carpeta"},
      {"run", "nada.db"},
      {"run", "empresa.db", "--desde", "2013-12-01", "--hasta", "2014-11-30", "--destino", "Archivo", "--salida",
       "retencion"},
      {"run", "vacia.db", "--desde", "2013-12-01", "--hasta", "2014-11-30"},
      {"verificar", "empresa.db"},
      {"verificar", "tnm.csv"},
  };
  for (const std::vector<std::string>& args : situations) {
    std::string command;
    for (const std::string& a : args) command += " " + a;
    const auto r = f.run(args);
    EXPECT_FALSE(r.out.empty() && r.err.empty()) << command << ": says nothing";
    EXPECT_EQ(englishIn(r.out), "") << "retefuente" << command;
    EXPECT_EQ(englishIn(r.err), "") << "retefuente" << command;
  }
}

// The list catches an English sentence, and leaves the Spanish ones alone.
TEST(Spanish, TheListOfEnglishWordsTellsThemApart) {
  EXPECT_EQ(englishIn("retefuente run: the run did not store everything"),
            "'the' in: retefuente run: the run did "
            "not store everything");
  EXPECT_NE(englishIn("Report preview: out.pdf (3 pages)"), "");
  EXPECT_EQ(englishIn("Vista previa del reporte: out.pdf (3 páginas); la línea 4, columna VALOR: "
                      "'x' no es un número; SYF:TMPFILE, MetaFile, tax_tables.csv"),
            "");
}

}  // namespace
