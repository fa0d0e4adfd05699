// `retefuente verificar`: SQLite's check of the whole file, named in
// Spanish, without writing. A page whose header is damaged is found by the
// quick check; a changed byte of an index's key only by the complete one
// (--completa), which compares every index with its table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

// Changes one byte of a leaf page of the movements' index, found with
// SQLite's own page statistics: its page type (`header`), or the last byte
// of its first cell, the rowid that the entry points to.
void damageIndex(const std::string& path, bool header) {
  std::string page;
  int pageSize = 0;
  {
    Db db(path);
    page = db.value(
        "SELECT pageno FROM dbstat WHERE name = 'MOVIMIENTOS_EMP_CPT_FECHA' AND pagetype = 'leaf' "
        "ORDER BY pageno LIMIT 1");
    pageSize = std::stoi(db.value("PRAGMA page_size"));
  }
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::streamoff start = static_cast<std::streamoff>(std::stol(page) - 1) * pageSize;
  auto byteAt = [&](std::streamoff at) {
    f.seekg(start + at);
    return static_cast<unsigned char>(f.get());
  };
  std::streamoff at = 0;
  if (!header) {
    const std::streamoff cell = byteAt(8) << 8 | byteAt(9);
    // The payload's size, a varint (small here: one or two bytes).
    const unsigned first = byteAt(cell);
    const std::streamoff size = first < 0x80 ? first : (first & 0x7f) << 7 | byteAt(cell + 1);
    at = cell + (first < 0x80 ? 1 : 2) + size - 1;
  }
  const unsigned char flipped = static_cast<unsigned char>(byteAt(at) ^ 0xff);
  f.seekp(start + at);
  f.put(static_cast<char>(flipped));
}

TEST(Verificar, NamesTheDamageSQLiteFindsWithoutWriting) {
  Folder f;
  ASSERT_EQ(f.run({"demo", "sana.db", "--empleados", "50", "--sin-traza"}).status, 0);
  struct Case {
    const char* name;
    const char* damage;  // "header", "key" or nullptr
    bool complete;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"a sound database", nullptr, false, 0, "estructura del archivo (PRAGMA quick_check): sin daños\n"},
      {"a sound database, complete", nullptr, true, 0,
       "estructura del archivo e índices (PRAGMA integrity_check): sin daños\n"},
      {"a damaged page header", "header", false, 1, "btreeInitPage() returns error code 11"},
      {"a changed key, quick", "key", false, 0, "La revisión no encontró daños ni datos que impidan la corrida."},
      {"a changed key, complete", "key", true, 1, "missing from index MOVIMIENTOS_EMP_CPT_FECHA"},
  };
  for (const Case& c : cases) {
    std::filesystem::copy_file(f / "sana.db", f / "copia.db", std::filesystem::copy_options::overwrite_existing);
    if (c.damage) damageIndex(f / "copia.db", std::string(c.damage) == "header");
    const std::string before = apptest::readFile(f / "copia.db");
    std::vector<std::string> args = {"verificar", "copia.db"};
    if (c.complete) args.push_back("--completa");
    const apptest::Result r = f.run(args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    if (c.status == 1) {
      EXPECT_NE(r.out.find("La base de datos está dañada: no haga más corridas sobre ella"), std::string::npos)
          << r.out;
    }
    EXPECT_TRUE(apptest::readFile(f / "copia.db") == before) << c.name << ": the check wrote";
  }
}

TEST(Verificar, AFileThatCannotBeUsedIsStatus2) {
  Folder f;
  apptest::writeFile(f / "texto.db", "esto no es una base de datos, pero es bastante largo para tener cabecera...");
  std::filesystem::create_directory(f / "carpeta.db");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"nada.db", "retefuente verificar: nada.db no existe\n"},
      {"texto.db", "retefuente verificar: texto.db no es una base de datos SQLite\n"},
      {"carpeta.db", "retefuente verificar: carpeta.db no es un archivo de base de datos\n"},
  };
  for (const auto& c : cases) {
    const apptest::Result r = f.run({"verificar", c.file});
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
