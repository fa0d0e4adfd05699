// `retefuente import` of what spreadsheets write: the same rows whatever the
// separator, the decimal mark, the date form and the encoding of the file;
// the three modes (add, --reemplazar, --actualizar); and each refusal with
// its message, a refused file loading nothing.
#include <gtest/gtest.h>

#include "tests/app/command.h"
#include "tests/app/readback.h"

namespace {

using apptest::Db;
using apptest::Folder;

using apptest::encoded;

// Each row is SQL-quoted, so the comparison sees types as well as text: 8.55 the number differs
// from '9.2729' the text, and an empty text '' differs from NULL.
std::vector<std::string> dump(const std::string& db, const std::string& table) {
  return apptest::quotedRows(db, table);
}

// One folder and one database serve a whole test. Loads add up in that database until fresh()
// removes it, so a test decides by calling fresh() whether the next load meets the earlier rows.
class ImportDialects : public ::testing::Test {
 protected:
  // A new database with the file loaded; the command's result.
  apptest::Result load(const std::string& table, const std::string& bytes, std::vector<std::string> options = {},
                       const std::string& db = "nomina.db") {
    // The database is created only when it is not there. The test of the modes needs this, since
    // each of its loads works on the rows the ones before it left. After fresh() the next load
    // starts from an empty database.
    if (!std::filesystem::exists(f / db)) {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
      // returns a Result cannot do.
      EXPECT_EQ(f.run({"init", db}).status, 0);
    }
    // Each load overwrites the same file, so the expected messages can all name archivo.csv.
    apptest::writeFile(f / "archivo.csv", bytes);
    std::vector<std::string> args = {"import", db, table, "archivo.csv"};
    args.insert(args.end(), options.begin(), options.end());
    return f.run(args);
  }
  void fresh() {
    // The write-ahead log and its shared-memory file go with the database, or they would lie
    // beside the new one that load() creates under the same name. Removing a file that is not
    // there is no error.
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(f / (std::string("nomina.db") + s));
  }
  Folder f;
};

// The reference files are loaded first and their rows kept in want; then each dialect is loaded
// into a new database and must give the same rows, in the same order and of the same types.
TEST_F(ImportDialects, EveryDialectGivesTheRowsOfTheUtf8CommaFile) {
  struct Dialect {
    const char* name;
    std::string emp, movimientos, parametros;
    std::vector<std::string> options;
  };
  // The rows hold what a change of dialect can break: a comma inside a quoted name, doubled
  // quotes, accented letters, a negative figure, and empty cells at the end of a line.
  const Dialect reference = {"UTF-8, commas, decimal points, ISO dates",
                             "EMPLEADO,APELLIDOS,NOMBRES,F_ANTIGUEDAD,PORC_RETENCION\n"
                             "E1,NUÑEZ ÁLVAREZ,\"ANA, MARÍA\",2012-06-21,8.55\n"
                             "E2,\"PÉREZ, \"\"EL MONO\"\"\",LUIS,2026-01-02,\n",
                             "EMPLEADO,CONCEPTO,FECHA,VALOR,CANTIDAD\n"
                             "E1,SUE,2026-05-15,1750905.5,15\n"
                             "E1,PEN,2026-05-31,-70036.25,\n"
                             "E2,SUE,2026-01-02,100,1\n",
                             "CONCEPTO,CLAVE,VALOR\n"
                             "SRF,RetNSalTopeBas,9.2729\n"
                             "SRF,RetSemBas,DEVS\n"
                             "SRF,Prf:VaribSldObl,\"SALUD,1\"\n",
                             {}};
  // With ';' as the separator, "ANA, MARÍA" needs no quotes, while the name with quotes in it
  // still does. 2/1/2026 has no leading zeros and puts the day first: it must become 2026-01-02.
  const std::string semicolonEmp =
      "EMPLEADO;APELLIDOS;NOMBRES;F_ANTIGUEDAD;PORC_RETENCION\r\n"
      "E1;NUÑEZ ÁLVAREZ;ANA, MARÍA;21/06/2012;8,55\r\n"
      "E2;\"PÉREZ, \"\"EL MONO\"\"\";LUIS;2/1/2026;\r\n";
  // 02/01/2026 tells the order of day and month: day first it is 2026-01-02, as in the reference;
  // month first it would be 1 February and the rows would differ.
  const std::string semicolonMovimientos =
      "EMPLEADO;CONCEPTO;FECHA;VALOR;CANTIDAD\r\n"
      "E1;SUE;15/05/2026;1750905,5;15\r\n"
      "E1;PEN;31/05/2026;-70036,25;\r\n"
      "E2;SUE;02/01/2026;100;1\r\n";
  // A figure with a decimal comma is the policy's number; a text is a text.
  const std::string semicolonParametros =
      "CONCEPTO;CLAVE;VALOR\r\nSRF;RetNSalTopeBas;9,2729\r\nSRF;RetSemBas;DEVS\r\nSRF;Prf:VaribSldObl;SALUD,1\r\n";
  // Replacing each ';' is enough because no field of these texts holds one. The argument is a
  // copy, so the semicolon text can be used again for the other dialects.
  auto tabs = [](std::string s) {
    for (char& c : s)
      if (c == ';') c = '\t';
    return s;
  };
  // The first three dialects give no --decimal and no --formato-fecha, so both must be worked out
  // from the file; the last one gives them. The three bytes EF BB BF are U+FEFF in UTF-8, which
  // the conversion to UTF-16LE turns into that encoding's own mark, FF FE.
  const Dialect dialects[] = {
      {"a spreadsheet of Colombia: ';', decimal commas, DD/MM/YYYY",
       semicolonEmp,
       semicolonMovimientos,
       semicolonParametros,
       {}},
      {"the same saved by Excel on Windows (Windows-1252)",
       encoded(semicolonEmp, "WINDOWS-1252"),
       encoded(semicolonMovimientos, "WINDOWS-1252"),
       encoded(semicolonParametros, "WINDOWS-1252"),
       {"--codificacion", "windows-1252"}},
      {"Excel's Unicode text: tabs, UTF-16 with its byte-order mark",
       encoded("\xEF\xBB\xBF" + tabs(semicolonEmp), "UTF-16LE"),
       encoded("\xEF\xBB\xBF" + tabs(semicolonMovimientos), "UTF-16LE"),
       encoded("\xEF\xBB\xBF" + tabs(semicolonParametros), "UTF-16LE"),
       {"--codificacion", "UTF-16"}},
      {"a UTF-8 byte-order mark before the header, decimals and dates given",
       "\xEF\xBB\xBF" + semicolonEmp,
       "\xEF\xBB\xBF" + semicolonMovimientos,
       "\xEF\xBB\xBF" + semicolonParametros,
       {"--decimal", ",", "--formato-fecha", "DD/MM/AAAA"}},
  };
  // The index is the same in want, in tables and in the choice of text in both loops: 0 for EMP, 1
  // for MOVIMIENTOS, 2 for PARAMETROS.
  std::vector<std::string> want[3];
  const char* tables[3] = {"EMP", "MOVIMIENTOS", "PARAMETROS"};
  for (int t = 0; t < 3; ++t) {
    const std::string& text = t == 0 ? reference.emp : t == 1 ? reference.movimientos : reference.parametros;
    const auto r = load(tables[t], text);
    ASSERT_EQ(r.status, 0) << r.err;
    // The rows are read here because fresh() deletes the reference database before the first
    // dialect is loaded.
    want[t] = dump(f / "nomina.db", tables[t]);
  }
  // These literal rows anchor the reference: a misreading shared by every dialect would otherwise
  // still compare equal. Columns the file does not name come back as '' for text and NULL for a
  // number.
  EXPECT_EQ(want[0][0], "'E1'|'NUÑEZ ÁLVAREZ'|'ANA, MARÍA'|'2012-06-21'|''|''|''|8.55|''|''|NULL|''|''");
  // The empty CANTIDAD is NULL, not 0.
  EXPECT_EQ(want[1][1], "'E1'|'PEN'|'2026-05-31'|-70036.25|NULL");
  // PARAMETROS.VALOR is a text column, so the figure is stored as text, with a point even when the
  // file wrote 9,2729.
  EXPECT_EQ(want[2][0], "'SRF'|'RetNSalTopeBas'|'9.2729'");
  for (const Dialect& d : dialects) {
    SCOPED_TRACE(d.name);
    // Without a new database the second dialect would be refused, its keys E1 and E2 being in EMP
    // already.
    fresh();
    for (int t = 0; t < 3; ++t) {
      const std::string& text = t == 0 ? d.emp : t == 1 ? d.movimientos : d.parametros;
      const auto r = load(tables[t], text, d.options);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(dump(f / "nomina.db", tables[t]), want[t]) << tables[t];
    }
  }
}

TEST_F(ImportDialects, TheSummarySaysHowTheFileWasRead) {
  // The encoding is given by another of its names, cp1252, and the summary answers with
  // WINDOWS-1252. No --decimal is given: a file separated by tabs is read with decimal commas.
  const auto r =
      load("CPT", encoded("CONCEPTO\tNOMBRE\nSRF\tRETENCIÓN\n", "WINDOWS-1252"), {"--codificacion", "cp1252"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "retefuente import: archivo.csv: 1 fila agregada a CPT (separador tabulador, decimales con coma, "
            "codificación WINDOWS-1252)\n");
  EXPECT_EQ(Db(f / "nomina.db").value("SELECT NOMBRE FROM CPT"), "RETENCIÓN");
}

// The steps run on one database and depend on their order: E1 to E3 are loaded, the refused add
// leaves them, the update adds E9, and the replacement finds four rows to remove.
TEST_F(ImportDialects, TheModesAddReplaceAndUpdate) {
  ASSERT_EQ(load("EMP", "EMPLEADO,NOMBRES,PORC_RETENCION\nE1,ANA,4\nE2,LUIS,2\nE3,EVA,1\n").status, 0);
  // Add: a key already in the table, named with its line.
  auto r = load("EMP", "EMPLEADO,NOMBRES\nE4,PIA\nE2 ,LUISA\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "retefuente: archivo.csv línea 3: la tabla EMP ya tiene una fila con la clave EMPLEADO 'E2' (para cambiar "
            "las filas que ya están dé --actualizar; para cargar la tabla de nuevo, --reemplazar)\n");
  // Update: the columns named change, the others stay; a new key is added.
  r = load("EMP", "EMPLEADO;PORC_RETENCION\nE1;5,5\nE9;1\n", {"--actualizar"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "retefuente import: archivo.csv: 1 fila actualizada y 1 agregada en EMP (separador punto y coma, "
            "decimales con coma)\n");
  // NULL joined with || makes the whole text NULL, so the percentage goes through ifnull and shows
  // as '-'.
  const std::string emp = "SELECT EMPLEADO || '=' || NOMBRES || '=' || ifnull(PORC_RETENCION, '-') FROM EMP ORDER BY 1";
  // E1 keeps the name ANA, which the update file did not mention, and only its percentage changes.
  // E9 is new and its name is empty, hence the two equals signs together.
  EXPECT_EQ(Db(f / "nomina.db").column(emp),
            (std::vector<std::string>{"E1=ANA=5.5", "E2=LUIS=2.0", "E3=EVA=1.0", "E9==1.0"}));
  // Replace: the table holds the file's rows, and a refused file leaves it.
  r = load("EMP", "EMPLEADO,NOMBRES\nE7,SOL\nE8,MAR\nE8,MAR\n", {"--reemplazar"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("línea 4: la clave EMPLEADO 'E8' ya está en la línea 3 del archivo"), std::string::npos)
      << r.err;
  // The four earlier rows are still there, although the refusal came in the mode that replaces
  // them.
  EXPECT_EQ(Db(f / "nomina.db").column(emp).size(), 4u);
  r = load("EMP", "EMPLEADO,NOMBRES\nE7,SOL\nE8,MAR\n", {"--reemplazar"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 filas cargadas en EMP, en lugar de sus 4 filas anteriores"), std::string::npos) << r.out;
  // The replacement keeps nothing of the old rows: a percentage the new file does not name is
  // NULL, shown as '-'.
  EXPECT_EQ(Db(f / "nomina.db").column(emp), (std::vector<std::string>{"E7=SOL=-", "E8=MAR=-"}));
  // The one row of the policy record is replaced, never added to.
  ASSERT_EQ(load("PRF", "Clase_TImp\n2014\n").status, 0);
  // The table already holds the row 2014, so a plain add of a second one is refused even though
  // the file itself has a single row.
  EXPECT_EQ(load("PRF", "Clase_TImp\n2020\n").status, 2);
  ASSERT_EQ(load("PRF", "Clase_TImp\n2020\n", {"--reemplazar"}).status, 0);
  EXPECT_EQ(Db(f / "nomina.db").column("SELECT Clase_TImp FROM PRF"), (std::vector<std::string>{"2020"}));
}

TEST_F(ImportDialects, EachRefusalSaysWhatAndWhereAndLoadsNothing) {
  struct Case {
    const char* name;
    const char* table;
    // A std::string and not a C string, because the UTF-16 text holds zero bytes that would end a
    // C string early.
    std::string csv;
    std::vector<std::string> options;
    const char* says;  // part of the one message
  };
  const Case cases[] = {
      {"Windows-1252 read as UTF-8",
       "EMP",
       encoded("EMPLEADO,APELLIDOS\nE1,NUÑEZ\n", "WINDOWS-1252"),
       {},
       "archivo.csv línea 2, columna 6: los bytes 0xD1 0x45 no son un carácter UTF-8 (el archivo debe estar en "
       "UTF-8; si lo guardó una hoja de cálculo de Windows, dé --codificacion windows-1252)"},
      {"a byte Windows-1252 does not define",
       "EMP",
       "EMPLEADO,APELLIDOS\nE1,A\x81Z\n",
       {"--codificacion", "windows-1252"},
       "archivo.csv línea 2, columna 5: el byte 0x81 no es un carácter de WINDOWS-1252"},
      {"UTF-16 cut inside a character",
       "CPT",
       encoded("\xEF\xBB\xBF"
               "CONCEPTO\nSRF\n",
               "UTF-16LE") +
           "S",
       {"--codificacion", "utf-16"},
       "archivo.csv línea 3, columna 1: el archivo termina en medio de un carácter de UTF-16"},
      {"a decimal point in a comma file",
       "MOVIMIENTOS",
       "EMPLEADO;VALOR\nE1;1.5\n",
       {},
       "archivo.csv línea 2, columna VALOR: '1.5' no es un número (con coma decimal, sin puntos ni separador de "
       "miles: 1750905,50; si el archivo usa punto decimal, dé --decimal .)"},
      {"thousands separators", "MOVIMIENTOS", "EMPLEADO;VALOR\nE1;1.750.905\n", {}, "'1.750.905' no es un número"},
      {"a comma in a point file",
       "MOVIMIENTOS",
       "EMPLEADO;VALOR\nE1;1,5\n",
       {"--decimal", "."},
       "'1,5' no es un número (con punto decimal"},
      {"a day that is not",
       "EMP",
       "EMPLEADO;F_ANTIGUEDAD\nE1;31/02/2026\n",
       {},
       "columna F_ANTIGUEDAD: '31/02/2026' no es una fecha AAAA-MM-DD o DD/MM/AAAA"},
      {"a date of the other form",
       "EMP",
       "EMPLEADO;F_ANTIGUEDAD\nE1;2026-05-31\n",
       {"--formato-fecha", "DD/MM/AAAA"},
       "'2026-05-31' no es una fecha DD/MM/AAAA (como pide --formato-fecha)"},
      {"a two-digit year", "EMP", "EMPLEADO;F_ANTIGUEDAD\nE1;31/05/26\n", {}, "'31/05/26' no es una fecha"},
      {"update without the key",
       "VARIABLES",
       "EMPLEADO,VALOR\nE1,5\n",
       {"--actualizar"},
       "retefuente import: --actualizar busca cada fila por su clave: el encabezado debe nombrar EMPLEADO, NUMERO de "
       "la tabla VARIABLES"},
      {"update of a table without a key",
       "MOVIMIENTOS",
       "EMPLEADO,VALOR\nE1,5\n",
       {"--actualizar"},
       "la tabla MOVIMIENTOS no tiene clave, así que --actualizar no puede saber qué fila cambia"},
      {"a key twice in an update",
       "VARIABLES",
       "EMPLEADO,NUMERO,VALOR\nE1,1,5\nE2,1,5\n\"E1\",1,6\n",
       {"--actualizar"},
       "archivo.csv línea 4: la clave EMPLEADO 'E1', NUMERO '1' ya está en la línea 2 del archivo"},
      {"two policy records",
       "PRF",
       "Clase_TImp\n2014\n2020\n",
       {},
       "archivo.csv línea 3: la tabla PRF guarda una sola fila (la corrida lee solo la primera): deje una sola fila"},
      {"one separator of two",
       "EMP",
       "EMPLEADO;NOMBRES,APELLIDOS\nE1;A,B\n",
       {},
       "la tabla EMP no tiene la columna NOMBRES,APELLIDOS"},
      {"an unknown separator", "EMP", "EMPLEADO\nE1\n", {"--separador", "|"}, "--separador '|' no es un separador"},
      {"an unknown decimal mark", "EMP", "EMPLEADO\nE1\n", {"--decimal", "coma"}, "--decimal 'coma' no es"},
      {"an unknown date form",
       "EMP",
       "EMPLEADO\nE1\n",
       {"--formato-fecha", "MM/DD/AAAA"},
       "--formato-fecha 'MM/DD/AAAA' no es un formato de fecha"},
      {"an unknown encoding",
       "EMP",
       "EMPLEADO\nE1\n",
       {"--codificacion", "ebcdic"},
       "--codificacion 'ebcdic' no es una codificación conocida"},
      {"two modes",
       "EMP",
       "EMPLEADO\nE1\n",
       {"--reemplazar", "--actualizar"},
       "--reemplazar y --actualizar se contradicen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a database, so the count of 0 at the end speaks of this case alone.
    fresh();
    const auto r = load(c.table, c.csv, c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The search above would also pass with more text around the message; a single line break
    // shows that one message was written.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    // load() creates the database before it runs the import, so the table can be counted even when
    // the options themselves were refused.
    EXPECT_EQ(Db(f / "nomina.db").value(std::string("SELECT count(*) FROM ") + c.table), "0");
  }
}

}  // namespace
