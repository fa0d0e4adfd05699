// `retefuente init`: every table and column the platform fixes, with its
// type and collation, the reference data, and what an existing file gets.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

// The payroll database as host-platform.md fixes it: table, column, type.
struct FixedColumn {
  const char* table;
  const char* column;
  // The start of the declared type, not the whole of it: the test compares only as many characters
  // as are given here.
  const char* type;
};
// Each entry is looked up by itself, so the order of the list does not matter. The test asks that
// these columns exist and does not look for others.
const FixedColumn kFixed[] = {
    {"EMP", "EMPLEADO", "TEXT"},
    {"EMP", "APELLIDOS", "TEXT"},
    {"EMP", "NOMBRES", "TEXT"},
    {"EMP", "F_ANTIGUEDAD", "DATE"},
    {"EMP", "TIPO_NOM", "TEXT"},
    {"EMP", "CLASE_NOM", "TEXT"},
    {"EMP", "Procedimto", "TEXT"},
    {"EMP", "PORC_RETENCION", "REAL"},
    {"EMP", "CENTRO_COSTO", "TEXT"},
    {"EMP", "TIPO_SALARIO", "TEXT"},
    {"EMP", "PRC_PRESTACIONAL", "REAL"},
    {"EMP", "ESTADO", "TEXT"},
    {"EMP", "IND_P_LIQ", "TEXT"},
    {"PRF", "Clase_TImp", "TEXT"},
    {"PRF", "Prc_DedObl", "REAL"},
    {"PRF", "Prc_RentaExn", "REAL"},
    {"PRF", "Prc_Exn", "REAL"},
    {"PRF", "VAR_SALUD", "INTEGER"},
    {"PRF", "VAR_VIVIENDA", "INTEGER"},
    {"VSY", "SAL_MIN_CONV", "REAL"},
    {"VSY", "SAL_MIN_LEGA", "REAL"},
    {"VSY", "SAL_MIN_EMPR", "REAL"},
    {"VSY", "TIPO_SAL_INT", "TEXT"},
    {"VSY", "PRC_PRESTACIONAL", "REAL"},
    {"VSY", "TOPE_BASE", "REAL"},
    {"VSY", "PORC_MAXIMO", "REAL"},
    {"TNM", "TIPO_NOM", "TEXT"},
    {"TNM", "NOMBRE", "TEXT"},
    {"CPT", "CONCEPTO", "TEXT"},
    {"CPT", "NOMBRE", "TEXT"},
    {"PARAMETROS", "CONCEPTO", "TEXT"},
    {"PARAMETROS", "CLAVE", "TEXT"},
    {"PARAMETROS", "VALOR", "TEXT"},
    {"ESSO", "NOMBRE", "TEXT"},
    {"ESSO", "ANO", "TEXT"},
    {"ESSO", "VALOR", "REAL"},
    {"TIM", "CLASE", "TEXT"},
    {"TIM", "DESDE", "REAL"},
    {"TIM", "HASTA", "REAL"},
    {"TIM", "VAR1", "REAL"},
    {"TIM", "VAR2", "REAL"},
    {"TIM", "VAR3", "REAL"},
    {"AGRUPACIONES", "AGRUPACION", "TEXT"},
    {"AGRUPACIONES", "CONCEPTO", "TEXT"},
    {"MOVIMIENTOS", "EMPLEADO", "TEXT"},
    {"MOVIMIENTOS", "CONCEPTO", "TEXT"},
    {"MOVIMIENTOS", "FECHA", "DATE"},
    {"MOVIMIENTOS", "VALOR", "REAL"},
    {"MOVIMIENTOS", "CANTIDAD", "REAL"},
    {"VARIABLES", "EMPLEADO", "TEXT"},
    {"VARIABLES", "NUMERO", "INTEGER"},
    {"VARIABLES", "VALOR", "REAL"},
    {"EMV", "EMPLEADO", "TEXT"},
    {"EMV", "VARIABLE", "TEXT"},
    {"EMV", "VALOR", "TEXT"},
    {"EMV", "CENTRO_COSTO", "TEXT"},
    {"RRU", "ID", "INTEGER"},
    {"RRU", "TEXTO", "TEXT"},
};

// The primary keys the platform fixes, as PRAGMA table_info numbers them.
const std::map<std::string, std::vector<std::string>> kKeys = {
    {"EMP", {"EMPLEADO"}},
    {"TNM", {"TIPO_NOM"}},
    {"CPT", {"CONCEPTO"}},
    {"PARAMETROS", {"CONCEPTO", "CLAVE"}},
    {"ESSO", {"NOMBRE", "ANO"}},
    {"AGRUPACIONES", {"AGRUPACION", "CONCEPTO"}},
    {"VARIABLES", {"EMPLEADO", "NUMERO"}},
    {"EMV", {"EMPLEADO", "VARIABLE"}},
    {"RRU", {"ID"}},
};

TEST(Init, CreatesEveryTableAndColumnOfThePlatform) {
  Folder f;
  const auto r = f.run({"init", "nomina.db"});
  ASSERT_EQ(r.status, 0) << r.err;
  Db db(f / "nomina.db");
  for (const FixedColumn& c : kFixed) {
    bool found = false;
    for (const auto& row : db.connection().query("SELECT name, type, pk FROM pragma_table_info(?1)", {c.table})) {
      if (row[0] != c.column) continue;
      found = true;
      const std::string& type = row[1];
      EXPECT_EQ(type.substr(0, std::string(c.type).size()), c.type) << c.table << "." << c.column;
      const auto key = kKeys.find(c.table);
      const int pk = std::stoi(row[2]);
      // Tables without an entry in kKeys, such as MOVIMIENTOS and PRF, have their columns checked
      // but not their key.
      if (key != kKeys.end()) {
        const auto& cols = key->second;
        const auto at = std::find(cols.begin(), cols.end(), std::string(c.column));
        // SQLite numbers the columns of a key from 1 in key order and gives 0 to the others. In
        // PARAMETROS, CONCEPTO is 1, CLAVE is at index 1 and so must be 2, and VALOR is 0.
        EXPECT_EQ(pk, at == cols.end() ? 0 : static_cast<int>(at - cols.begin()) + 1) << c.table << "." << c.column;
      }
    }
    EXPECT_TRUE(found) << c.table << "." << c.column << " missing";

    // A column's collation is SQLite's metadata, which no query reads.
    const char* collation = nullptr;
    // The nulls are results the test does not need. The collation text belongs to SQLite and is
    // not to be freed. The assertion is fatal because after a failure there would be no name to
    // compare.
    ASSERT_EQ(sqlite3_table_column_metadata(db.connection().raw(), "main", c.table, c.column, nullptr, &collation,
                                            nullptr, nullptr, nullptr),
              SQLITE_OK)
        << c.table << "." << c.column;
    // RTRIM makes comparisons ignore trailing spaces, so a code padded with spaces matches the
    // same code without them. Numbers and dates are not held to it.
    if (std::string(c.type) == "TEXT") {
      EXPECT_STREQ(collation, "RTRIM") << c.table << "." << c.column;
    }
  }
}

TEST(Init, LoadsTheUvtValuesAndTheTaxTables) {
  Folder f;
  ASSERT_EQ(f.run({"init", "nomina.db"}).status, 0);
  Db db(f / "nomina.db");
  // 2006 to 2026 inclusive are 21 years, and NOMBRE with ANO is the key, so count, first and last
  // together show that no year is missing. ANO is text, which sorts correctly with four digits.
  EXPECT_EQ(db.value("SELECT count(*) || ' ' || min(ANO) || ' ' || max(ANO) FROM ESSO WHERE NOMBRE = 'UVT'"),
            "21 2006 2026");
  EXPECT_EQ(db.value("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2014'"), "27485.0");
  EXPECT_EQ(db.value("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2026'"), "52374.0");
  EXPECT_EQ(db.column("SELECT CLASE || ':' || count(*) FROM TIM GROUP BY CLASE ORDER BY CLASE"),
            (std::vector<std::string>{"2014:4", "2019:7", "2020:7"}));
  // The law's constants as written: class 2014 is not continuous at 150 UVT.
  EXPECT_EQ(db.column("SELECT DESDE || '-' || ifnull(HASTA, '') || ' ' || VAR1 || ',' || VAR2 || ',' || VAR3 "
                      "FROM TIM WHERE CLASE = '2014' ORDER BY DESDE"),
            (std::vector<std::string>{"0.0-95.0 0.0,0.0,0.0", "95.0-150.0 19.0,95.0,0.0", "150.0-360.0 28.0,150.0,10.0",
                                      "360.0- 33.0,360.0,69.0"}));
  // The open top bracket is found with IS NULL, since an equality with NULL matches no row.
  EXPECT_EQ(db.value("SELECT VAR3 FROM TIM WHERE CLASE = '2020' AND DESDE = 2300 AND HASTA IS NULL"), "770.0");
  EXPECT_EQ(db.value("SELECT VAR3 FROM TIM WHERE CLASE = '2019' AND DESDE = 640"), "165.0");
  // A new database brings the reference tables filled but has no employees.
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP"), "0");
}

TEST(Init, AnExistingDatabaseIsReplacedOnlyWithForzar) {
  Folder f;
  // The file is not a database at all: what init protects is any content, whatever its kind.
  apptest::writeFile(f / "nomina.db", "not yet a database");
  const auto refused = f.run({"init", "nomina.db"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("nomina.db ya existe y no está vacío; dé --forzar"), std::string::npos) << refused.err;
  EXPECT_EQ(apptest::readFile(f / "nomina.db"), "not yet a database");
  // The whole folder is listed, so any other file left by the refused command would show.
  EXPECT_EQ(f.names(), (std::vector<std::string>{"nomina.db"})) << "no temporary file left";

  const auto forced = f.run({"init", "nomina.db", "--forzar"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Db(f / "nomina.db").value("SELECT count(*) FROM ESSO"), "21");
  // After a successful replacement too, only the database remains, with no temporary file and no
  // log beside it.
  EXPECT_EQ(f.names(), (std::vector<std::string>{"nomina.db"}));

  // A file of zero bytes holds nothing to lose, so init takes its place without --forzar.
  apptest::writeFile(f / "empty.db", "");
  EXPECT_EQ(f.run({"init", "empty.db"}).status, 0) << "an empty file is no database to keep";
}

TEST(Init, RefusesAPlaceItCannotWrite) {
  Folder f;
  // The folder is not created on the way: the list at the end of the test has no "missing".
  const auto noFolder = f.run({"init", "missing/nomina.db"});
  EXPECT_EQ(noFolder.status, 2);
  EXPECT_NE(noFolder.err.find("la carpeta missing de missing/nomina.db no existe"), std::string::npos) << noFolder.err;
  std::filesystem::create_directory(f / "adir");
  // A folder with the database's name is refused, and the last check shows it still there.
  EXPECT_EQ(f.run({"init", "adir"}).status, 2);
  // The command takes exactly one name: none and two are both refused, and with two neither a.db
  // nor b.db is created.
  EXPECT_EQ(f.run({"init"}).status, 2);
  EXPECT_EQ(f.run({"init", "a.db", "b.db"}).status, 2);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"adir"}));
}

}  // namespace
