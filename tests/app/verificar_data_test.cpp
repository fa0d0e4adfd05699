// `retefuente verificar` with the run's options, on a deliberately broken
// copy of the template company: each missing or wrong piece is named with
// its table, its row and what to do, marked "impide" when the run would
// compute nothing or compute wrongly (status 1) and "aviso" otherwise; the
// check never writes. And `run` refuses, before anything is written, what
// makes the whole run meaningless.
#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;
namespace fs = std::filesystem;

const std::vector<std::string> kPeriod = {"--desde", "2025-06-01", "--hasta", "2026-05-31"};

class VerificarData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new Folder("verificar_data");
    ASSERT_EQ(folder_->run({"plantilla", "t"}).status, 0);
    ASSERT_EQ(folder_->run({"init", "plantilla.db"}).status, 0);
    for (const char* t : {"AGRUPACIONES", "CPT", "EMP", "MOVIMIENTOS", "PARAMETROS", "PRF", "TNM", "VARIABLES", "VSY"})
      ASSERT_EQ(folder_->run({"import", "plantilla.db", t, std::string("t/") + t + ".csv"}).status, 0) << t;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // A copy of the template with `damage` done to it.
  static std::string broken(const std::string& damage) {
    std::string db = *folder_ / "roto.db";
    for (const char* s : {"", "-wal", "-shm"}) fs::remove(db + s);
    fs::copy_file(*folder_ / "plantilla.db", db);
    if (!damage.empty()) Db(db).exec(damage);
    return db;
  }
  static Folder* folder_;
};
Folder* VerificarData::folder_ = nullptr;

TEST_F(VerificarData, TheTemplateIsReadyAndTheCheckWritesNothing) {
  const std::string db = broken("");
  const std::string before = apptest::readFile(db);
  std::vector<std::string> args = {"verificar", "roto.db"};
  args.insert(args.end(), kPeriod.begin(), kPeriod.end());
  const auto r = folder_->run(args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "retefuente verificar roto.db\n"
            "  estructura del archivo (PRAGMA quick_check): sin daños\n"
            "  concepto de la corrida (CPT): bien\n"
            "  parámetros de la política (PARAMETROS): bien\n"
            "  política y tabla de retención (PRF, TIM, VSY): bien\n"
            "  valor de la UVT del año (ESSO): bien\n"
            "  agrupaciones que nombran los parámetros (AGRUPACIONES): bien\n"
            "  empleados de la corrida (EMP): 2 avisos\n"
            "    aviso: EMP: 2 empleados ingresaron dentro del periodo, y su divisor se cuenta desde la fecha de "
            "ingreso: E002 (2025-11-04), CASO3 (2025-10-01)\n"
            "    aviso: EMP: 1 empleado tiene menos de 30 días de servicio al fin del periodo (RteTopDias), y la "
            "corrida lo deja fuera: E006 (2026-05-18)\n"
            "  movimientos del periodo (MOVIMIENTOS): bien\n"
            "La revisión no encontró daños ni datos que impidan la corrida. Lea los avisos.\n");
  EXPECT_EQ(apptest::readFile(db), before);
}

TEST_F(VerificarData, EachMissingPieceIsNamedWithWhatToDo) {
  struct Case {
    const char* name;
    std::string damage;                // SQL on the copy
    std::vector<std::string> options;  // after the period
    bool blocks;
    const char* says;  // part of the finding's line
  };
  const Case cases[] = {
      {"no concept",
       "DELETE FROM CPT",
       {},
       true,
       "impide: la tabla CPT no tiene ningún concepto, así que no hay política que calcular: cargue los conceptos"},
      {"a concept that is not there",
       "",
       {"--concepto", "SRX"},
       true,
       "impide: el concepto 'SRX' no está en la tabla CPT (están: SRF, SUE, SIN, HED, VAC, PRI, AUX, LIC, PEN, FSP "
       "(y 6 más)): dé --concepto con uno de ellos"},
      {"no parameters",
       "DELETE FROM PARAMETROS",
       {},
       true,
       "impide: el concepto SRF no tiene ningún parámetro en PARAMETROS"},
      {"a figure with thousands separators",
       "UPDATE PARAMETROS SET VALOR = '12.569.760' WHERE CLAVE = 'RetTopeExn'",
       {},
       true,
       "impide: PARAMETROS, concepto SRF, clave RetTopeExn: \"12.569.760\", que no es un número (cifras con un punto "
       "antes de los decimales, sin separador de miles ni exponente), y la corrida usaría 0: corrija el valor"},
      {"a fraction where a whole number is read",
       "UPDATE PARAMETROS SET VALOR = '13.5' WHERE CLAVE = 'RetSemDenB'",
       {},
       true,
       "clave RetSemDenB: \"13.5\", que no es un número entero, y la corrida usaría 13"},
      {"a key in other capitals",
       "UPDATE PARAMETROS SET CLAVE = 'RetTopeexn' WHERE CLAVE = 'RetTopeExn'",
       {},
       false,
       "aviso: PARAMETROS, concepto SRF: la clave 'RetTopeexn' no la lee la corrida, que distingue mayúsculas: "
       "escríbala RetTopeExn"},
      {"a key of no one",
       "INSERT INTO PARAMETROS VALUES ('SRF', 'RetTopeVivienda', '1')",
       {},
       false,
       "aviso: PARAMETROS, concepto SRF: la clave 'RetTopeVivienda' no la lee la corrida"},
      {"a grouping code cut to 4",
       "UPDATE PARAMETROS SET VALOR = 'DEVSX' WHERE CLAVE = 'RetSemBas'",
       {},
       false,
       "aviso: PARAMETROS, concepto SRF, clave RetSemBas: \"DEVSX\" tiene más de 4 caracteres, y la corrida lee solo "
       "\"DEVS\""},
      {"a value NULL",
       "UPDATE PARAMETROS SET VALOR = NULL WHERE CLAVE = 'RteTopDias'",
       {},
       false,
       "aviso: PARAMETROS, concepto SRF, clave RteTopDias: el valor es NULL, y la corrida lo lee como \"No\""},
      {"no policy record", "DELETE FROM PRF", {}, true, "impide: la tabla PRF no tiene fila"},
      {"a class of no table under version 2014",
       "UPDATE PRF SET Clase_TImp = '2030'",
       {"--ley", "2014"},
       true,
       "impide: la tabla TIM no tiene filas de la clase '2030' que pide PRF.Clase_TImp, así que todos los "
       "porcentajes saldrían 0: escriba en PRF.Clase_TImp una de las clases que hay (2014, 2019, 2020)"},
      {"the policy's class, which a later version does not read",
       "UPDATE PRF SET Clase_TImp = '2030'",
       {},
       false,
       "  política y tabla de retención (PRF, TIM, VSY): bien\n"},
      {"no table of the class of the year of application",
       "DELETE FROM TIM WHERE CLASE = '2020'",
       {},
       true,
       "impide: falta la tabla de retención de la clase 2020 (tabla TIM) en roto.db; es la tabla de 2026 según la "
       "ley 2023. Cargue las filas de la clase 2020 de "},
      {"no system values", "DELETE FROM VSY", {}, false, "aviso: la tabla VSY no tiene fila"},
      {"no UVT of the year under version 2014",
       "",
       {"--ley", "2014", "--ano", "2031"},
       true,
       "impide: la tabla ESSO no tiene el valor de la UVT del año 2031 (NOMBRE UVT, ANO 2031)"},
      {"no UVT of the year of application",
       "",
       {"--desde", "2025-12-01", "--hasta", "2026-11-30"},
       true,
       "impide: falta el valor de la UVT de 2027 en la tabla ESSO de roto.db. El porcentaje de un cálculo con corte "
       "al 30/11/2026 se aplica desde el 01/01/2027"},
      {"a grouping of no concept",
       "DELETE FROM AGRUPACIONES WHERE AGRUPACION = 'DSAL'",
       {},
       true,
       "impide: la agrupación 'DSAL' que nombra PrfAgr_Ded_Sl en PARAMETROS (concepto SRF) no tiene ningún concepto "
       "en AGRUPACIONES"},
      {"the income grouping by default",
       "DELETE FROM PARAMETROS WHERE CLAVE = 'RetSemBas'",
       {},
       true,
       "impide: la agrupación 'AG' que nombra RetSemBas (por omisión, pues el concepto no la da)"},
      {"a code longer than the record",
       "UPDATE EMP SET EMPLEADO = 'E004-BODEGA-PRINCIPAL' WHERE EMPLEADO = 'E004'",
       {},
       true,
       "impide: EMP, empleado 'E004-BODEGA-PRINCIPAL': el código tiene 21 caracteres y el registro guarda 20, así que "
       "la corrida lo salta"},
      {"procedure 2 without a percentage",
       "UPDATE EMP SET PORC_RETENCION = NULL WHERE EMPLEADO IN ('E001', 'E003')",
       {},
       false,
       "aviso: EMP: 2 empleados con procedimiento 2 sin porcentaje (PORC_RETENCION vacío), que el informe muestra "
       "con porcentaje anterior 0: E001, E003"},
      {"hired on the last day",
       "UPDATE EMP SET F_ANTIGUEDAD = '2026-05-31' WHERE EMPLEADO = 'E006'",
       {},
       false,
       "aviso: EMP: 1 empleado ingresó el 2026-05-31 (el fin del periodo) o después, y la corrida lo deja fuera: "
       "E006 (2026-05-31)"},
      {"nobody active",
       "UPDATE EMP SET ESTADO = 'R'",
       {},
       true,
       "impide: ningún empleado de EMP entra en la corrida (activos: ESTADO en blanco e IND_P_LIQ distinto de 0)"},
      {"a filter that writes",
       "",
       {"--filtro", "1 = 1; DELETE FROM EMP"},
       true,
       "impide: la selección de empleados con --filtro '1 = 1; DELETE FROM EMP' no se puede hacer: "},
      {"a filter that takes nobody",
       "",
       {"--filtro", "EMP.TIPO_NOM = 'XXX'"},
       true,
       "impide: ningún empleado de EMP entra en la corrida (activos: ESTADO en blanco e IND_P_LIQ distinto de 0, y "
       "que cumplan --filtro): cargue EMP.csv o revise esas columnas y el filtro"},
      {"no movements in the period",
       "",
       {"--desde", "2030-01-01", "--hasta", "2030-06-30"},
       true,
       "impide: la tabla MOVIMIENTOS no tiene movimientos entre el 2030-01-01 y el 2030-06-30"},
      {"an employee without income",
       "DELETE FROM MOVIMIENTOS WHERE EMPLEADO = 'E004' AND CONCEPTO IN ('SUE', 'HED', 'PRI')",
       {},
       false,
       "aviso: MOVIMIENTOS: 1 empleado no tiene ingresos de la agrupación DEVS (RetSemBas) en el periodo, y la "
       "corrida lo nombra \"Empleado sin acumulado\" sin calcularlo: E004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = broken(c.damage);
    const std::string before = apptest::readFile(db);
    std::vector<std::string> args = {"verificar", "roto.db"};
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = folder_->run(args);
    EXPECT_EQ(r.status, c.blocks ? 1 : 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.blocks ? "la corrida (los marcados \"impide\"): corríjalos y vuelva a revisar."
                                  : "La revisión no encontró daños ni datos que impidan la corrida. Lea los avisos."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(apptest::readFile(db), before) << "the check wrote";
  }
}

TEST_F(VerificarData, RunRefusesARunThatCouldComputeNothingAndWritesNothing) {
  struct Case {
    const char* name;
    std::string damage;
    std::vector<std::string> options;
    const char* says;  // the one line of standard error starts so
  };
  const Case cases[] = {
      {"no concept", "DELETE FROM CPT", {}, "retefuente run: roto.db: la tabla CPT no tiene ningún concepto"},
      {"no UVT of the year",
       "",
       {"--ley", "2014", "--ano", "2031"},
       "retefuente run: roto.db: la tabla ESSO no tiene el valor de la UVT del año 2031"},
      {"no tax table of the class",
       "UPDATE PRF SET Clase_TImp = '2030'",
       {"--ley", "2014"},
       "retefuente run: roto.db: la tabla TIM no tiene filas de la clase '2030'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = broken(c.damage);
    const std::string before = apptest::readFile(db);
    std::vector<std::string> args = {"run", "roto.db", "--destino", "Archivo", "--salida", "salida/retencion"};
    fs::create_directories(*folder_ / "salida");
    args.insert(args.end(), kPeriod.begin(), kPeriod.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = folder_->run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Nada se calculó ni se escribió; retefuente verificar roto.db"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(apptest::readFile(db), before);
    EXPECT_TRUE(fs::is_empty(*folder_ / "salida"));
    EXPECT_FALSE(fs::exists(db + "-wal"));
  }
}

// Under a later version the year of application's UVT and table: run
// refuses with one message per missing piece, before any other, and
// verificar names it in the same words.
TEST_F(VerificarData, RunAndVerificarNameWhatTheYearOfApplicationLacksAlike) {
  struct Case {
    const char* name;
    std::string damage;
    std::vector<std::string> period;
    const char* says;  // the start of the message
  };
  const Case cases[] = {
      {"a December run without the next year's UVT",
       "",
       {"--desde", "2025-12-01", "--hasta", "2026-11-30"},
       "falta el valor de la UVT de 2027 en la tabla ESSO de roto.db."},
      {"a June run without the table of the year", "DELETE FROM TIM WHERE CLASE = '2020'", kPeriod,
       "falta la tabla de retención de la clase 2020 (tabla TIM) en roto.db; es la tabla de 2026 según la ley 2023."},
      // The policy's own class is not the year's: no 2014-style refusal first.
      {"both the policy's class and the table of the year missing",
       "DELETE FROM TIM WHERE CLASE = '2020'; UPDATE PRF SET Clase_TImp = '2030'", kPeriod,
       "falta la tabla de retención de la clase 2020 (tabla TIM) en roto.db;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = broken(c.damage);
    const std::string before = apptest::readFile(db);
    std::vector<std::string> run = {"run", "roto.db", "--destino", "Archivo", "--salida", "r", "--no-imprimir"};
    run.insert(run.end(), c.period.begin(), c.period.end());
    const auto refused = folder_->run(run);
    EXPECT_EQ(refused.status, 2);
    ASSERT_EQ(refused.err.rfind(std::string("retefuente run: ") + c.says, 0), 0u) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(apptest::readFile(db), before);

    std::vector<std::string> check = {"verificar", "roto.db"};
    check.insert(check.end(), c.period.begin(), c.period.end());
    const auto checked = folder_->run(check);
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    const std::string message = refused.err.substr(std::string("retefuente run: ").size());
    EXPECT_NE(checked.out.find("    impide: " + message), std::string::npos) << checked.out;
  }
}

TEST(VerificarEmpty, AnEmptyDatabaseSaysWhatToDoNext) {
  Folder f;
  ASSERT_EQ(f.run({"init", "vacia.db"}).status, 0);
  const auto r = f.run({"run", "vacia.db"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "retefuente run: vacia.db: la tabla CPT no tiene ningún concepto, así que no hay política que calcular: "
            "cargue los conceptos de su empresa con retefuente import DB CPT CPT.csv (retefuente plantilla CARPETA "
            "escribe un CPT.csv de ejemplo). Nada se calculó ni se escribió; retefuente verificar vacia.db --desde ... "
            "--hasta ... revisa todo lo que la corrida necesita\n");
  EXPECT_EQ(f.names(), (std::vector<std::string>{"vacia.db"}));
}

}  // namespace
