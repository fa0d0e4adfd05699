// Damaged payroll databases give a clear answer, never a crash.
//
// Each case damages a copy of a small demo company (20 employees, traced,
// every percentage set to -1 so that an employee left untouched is seen),
// runs `retefuente run` on it with the destination Archivo, and checks:
// - the run ends as the documents say: exit status 0, the preview written;
//   or, when the damage leaves the run nothing meaningful to compute (no
//   tax table of the policy's class, no UVT value for the year), it is
//   refused before anything is written: status 2, one message;
// - standard error names what was wrong (employee, table and column) where
//   the documents give no behaviour of their own, and says nothing about the
//   data where they do (defaults, conversions to 0, skips, trace lines);
// - no infinite or undefined number anywhere: trace (RRU), employee
//   variables (EMV), the percentages written (EMP), the export file, the
//   preview's text;
// - when the damage is confined to one employee (E000017, the one with a
//   health deductible and work variables), every other employee ends exactly
//   as in the undamaged run, and the damaged one is either posted whole or
//   left untouched (no percentage, no variable), never half written.
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;
namespace fs = std::filesystem;

enum class Ends { Posted, Untouched, Either };

struct Case {
  const char* name;
  std::string damage;   // SQL run on the copy
  std::string message;  // a line of standard error; "" = no line about the data
  Ends damaged;         // how E000017 ends
  bool confined;        // the damage touches E000017's rows only
  int status = 0;       // of retefuente run
};

const std::vector<std::string> kRun = {"--desde",       "2013-12-01",        "--hasta", "2014-11-30", "--ano",
                                       "2014",          "--destino",         "Archivo", "--salida",   "out",
                                       "--no-imprimir", "--sigue-mostrando", "si"};

std::string param(const std::string& key, const std::string& value) {
  return "INSERT OR REPLACE INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', '" + key + "', '" + value + "');";
}

const std::string kOne = " WHERE EMPLEADO = 'E000017'";
const std::string k30Digits(30, '9');
const std::string kLong(100, 'X');

std::vector<Case> corpus() {
  std::vector<Case> c;
  auto add = [&](const char* name, std::string damage, std::string message, Ends ends, bool confined, int status = 0) {
    c.push_back({name, std::move(damage), std::move(message), ends, confined, status});
  };
  // NULL in every column the run reads.
  add("EMP.EMPLEADO NULL", "UPDATE EMP SET EMPLEADO = NULL" + kOne,
      "EMP.EMPLEADO es NULL en 1 fila seleccionada: una fila sin código de empleado se salta", Ends::Untouched, true);
  for (const char* column : {"APELLIDOS", "NOMBRES", "TIPO_NOM", "CLASE_NOM", "Procedimto", "PORC_RETENCION",
                             "CENTRO_COSTO", "TIPO_SALARIO", "PRC_PRESTACIONAL"})
    add(column, std::string("UPDATE EMP SET ") + column + " = NULL" + kOne, "", Ends::Posted, true);
  add("EMP.F_ANTIGUEDAD NULL", "UPDATE EMP SET F_ANTIGUEDAD = NULL" + kOne,
      "EMP.F_ANTIGUEDAD de E000017 está vacío: sin fecha (día 0)", Ends::Posted, true);
  // The employee query's own conditions leave such an employee out.
  add("EMP.ESTADO NULL", "UPDATE EMP SET ESTADO = NULL" + kOne, "", Ends::Untouched, true);
  add("EMP.IND_P_LIQ NULL", "UPDATE EMP SET IND_P_LIQ = NULL" + kOne, "", Ends::Untouched, true);
  add("Clase_TImp", "UPDATE PRF SET Clase_TImp = NULL", "PRF.Clase_TImp está vacío", Ends::Untouched, false, 2);
  for (const char* column : {"Prc_DedObl", "Prc_RentaExn", "Prc_Exn", "VAR_SALUD", "VAR_VIVIENDA"})
    add(column, std::string("UPDATE PRF SET ") + column + " = NULL", "", Ends::Either, false);
  for (const char* column :
       {"SAL_MIN_CONV", "SAL_MIN_LEGA", "SAL_MIN_EMPR", "TIPO_SAL_INT", "PRC_PRESTACIONAL", "TOPE_BASE", "PORC_MAXIMO"})
    add(column, std::string("UPDATE VSY SET ") + column + " = NULL", "", Ends::Either, false);
  add("CLASE", "UPDATE TIM SET CLASE = NULL", "la tabla TIM no tiene ninguna tabla de retención", Ends::Untouched,
      false, 2);
  for (const char* column : {"DESDE", "HASTA", "VAR1", "VAR2", "VAR3"})
    add(column, std::string("UPDATE TIM SET ") + column + " = NULL", "", Ends::Either, false);
  // Without an employee, a concept or an amount a movement counts for no
  // one: E000017 has no income ("Empleado sin acumulado").
  for (const char* column : {"EMPLEADO", "CONCEPTO", "VALOR"})
    add(column, std::string("UPDATE MOVIMIENTOS SET ") + column + " = NULL" + kOne, "", Ends::Untouched, true);
  add("MOVIMIENTOS.CANTIDAD NULL", "UPDATE MOVIMIENTOS SET CANTIDAD = NULL" + kOne, "", Ends::Posted, true);
  add("MOVIMIENTOS.FECHA NULL", "UPDATE MOVIMIENTOS SET FECHA = NULL" + kOne,
      "MOVIMIENTOS de E000017: 385 movimientos sin FECHA válida quedan fuera de toda suma", Ends::Untouched, true);
  add("VARIABLES NULL",
      "UPDATE VARIABLES SET VALOR = NULL" + kOne + "; UPDATE VARIABLES SET NUMERO = NULL" + kOne + " AND NUMERO = 3",
      "", Ends::Posted, true);
  add("ESSO.VALOR NULL", "UPDATE ESSO SET VALOR = NULL", "la tabla ESSO no tiene el valor de la UVT del año 2014",
      Ends::Untouched, false, 2);
  add("PARAMETROS.VALOR NULL", "UPDATE PARAMETROS SET VALOR = NULL", "", Ends::Either, false);
  add("AGRUPACIONES NULL",
      "UPDATE AGRUPACIONES SET CONCEPTO = NULL WHERE CONCEPTO = 'SUE';"
      "UPDATE AGRUPACIONES SET AGRUPACION = NULL WHERE AGRUPACION = 'DOBL'",
      "", Ends::Either, false);
  add("EMV row of NULLs",
      "INSERT INTO EMV VALUES ('E000017', 'DEDSALUD', NULL, NULL); "
      "INSERT INTO EMV VALUES (NULL, NULL, NULL, NULL)",
      "", Ends::Posted, true);
  add("TNM and CPT names NULL", "UPDATE TNM SET NOMBRE = NULL; UPDATE CPT SET NOMBRE = NULL", "", Ends::Either, false);
  // Keys that are NULL find nothing: no payroll type (the trace line
  // "Empleado sin Nomina Definida"), no parameter (defaults), no UVT value
  // (the run is refused).
  add("TNM key NULL", "UPDATE TNM SET TIPO_NOM = NULL WHERE TIPO_NOM = '01'", "", Ends::Posted, false);
  add("PARAMETROS keys NULL", "UPDATE PARAMETROS SET CLAVE = NULL WHERE CLAVE LIKE 'RetTop%'", "", Ends::Either, false);
  add("CPT code NULL", "UPDATE CPT SET CONCEPTO = NULL WHERE CONCEPTO = 'SRF'", "", Ends::Either, false);
  add("ESSO keys NULL", "UPDATE ESSO SET NOMBRE = NULL WHERE ANO = '2014'",
      "la tabla ESSO no tiene el valor de la UVT del año 2014", Ends::Untouched, false, 2);

  // Texts longer than their fields: cut, as the host's records cut them;
  // a payroll type cut to 4 characters is not found ("Empleado sin Nomina
  // Definida"); a tax-table class cut to 10 names no table (refused).
  add("long texts",
      "UPDATE EMP SET APELLIDOS = '" + kLong + "', NOMBRES = '" + kLong +
          "', TIPO_NOM = '01XXXX', "
          "CLASE_NOM = '" +
          kLong + "', Procedimto = '22', CENTRO_COSTO = '" + kLong + "', TIPO_SALARIO = '" + kLong + "'" + kOne +
          "; INSERT INTO EMV VALUES ('E000017', 'DEDSALUD', '" + kLong + kLong + kLong + "', '" + kLong + "')",
      "", Ends::Posted, true);
  add("long policy class", "UPDATE PRF SET Clase_TImp = '2014" + kLong + "'",
      "la tabla TIM no tiene filas de la clase '2014XXXXXX'", Ends::Untouched, false, 2);
  add("long policy texts",
      "UPDATE VSY SET TIPO_SAL_INT = 'I" + kLong + "';" + "UPDATE PARAMETROS SET VALOR = VALOR || '" + kLong + kLong +
          kLong +
          "' WHERE CLAVE IN "
          "('RetSemBas', 'Prf:VaribSldObl', 'RetDebugEmp', 'RetTipoTopeSalud')",
      "", Ends::Either, false);
  // An employee code longer than the record's 20 characters would be cut
  // into another employee's key: here E000016's, renamed to the 20-character
  // code that E000017's code starts with.
  add("code longer than 20",
      "UPDATE EMP SET EMPLEADO = 'E0000170000000000000' WHERE EMPLEADO = 'E000016';"
      "UPDATE MOVIMIENTOS SET EMPLEADO = 'E0000170000000000000' WHERE EMPLEADO = 'E000016';"
      "UPDATE EMP SET EMPLEADO = 'E00001700000000000001'" +
          kOne +
          ";"
          "UPDATE MOVIMIENTOS SET EMPLEADO = 'E00001700000000000001'" +
          kOne,
      "EMP.EMPLEADO 'E00001700000000000001' tiene más de los 20 caracteres de un código de empleado: el empleado "
      "se salta",
      Ends::Untouched, true);

  // Parameter texts that are not numbers, and huge numbers.
  add("RetSemDenB not a number", param("RetSemDenB", "doce"),
      "el parámetro RetSemDenB del concepto SRF es \"doce\", que no es un número (", Ends::Either, false);
  add("RetSemDenB beyond 32 bits", param("RetSemDenB", "99999999999"),
      "el parámetro RetSemDenB del concepto SRF es \"99999999999\", que está fuera del intervalo de -2147483648 a "
      "2147483647: se usa 0",
      Ends::Either, false);
  add("divisors at the 32-bit limit",
      param("RetSemDenB", "2147483647") + param("RetSemDenP", "-2147483648") + param("RetSemDenS", "2147483647"), "",
      Ends::Either, false);
  {
    std::string huge, negative, tiny;
    for (const char* key :
         {"RetTopeExn", "RetNSalTopeBas", "RetNSalTopeTik", "RetPorcSalud", "RetTopeSalud", "RetExcAnt", "RetTopeExn2",
          "RetTopViv", "RetTopOtrVar", "RetTopTik", "RetDivTik", "RetVlrUVT"}) {
      huge += param(key, k30Digits);
      negative += param(key, "-" + k30Digits);
      tiny += param(key, "0." + std::string(29, '0') + "1");
    }
    add("30-digit parameters", huge, "", Ends::Either, false);
    add("negative 30-digit parameters", negative, "", Ends::Either, false);
    add("parameters of 1e-30", tiny, "", Ends::Either, false);
  }
  add("days at the 32-bit limit", param("RettopProc1", "999999999999999999999") + param("RteTopDias", "2147483647"),
      "el parámetro RettopProc1 del concepto SRF es \"999999999999999999999\", que está fuera del intervalo de "
      "-2147483648 a 2147483647: se usa 360",
      Ends::Untouched, false);
  add("RteTopDias most negative", param("RteTopDias", "-2147483648"), "", Ends::Either, false);
  add("cut day at the 32-bit limit", param("RetFechaCorte", "2147483647"),
      "el parámetro RetFechaCorte del concepto SRF es \"2147483647\", que no es el número de día de una fecha (de 1, "
      "el 01.01.0001, a 3652059, el 31.12.9999): se usa 2147483647",
      Ends::Either, false);
  add("cut day most negative", param("RetFechaCorte", "-2147483648"),
      "el parámetro RetFechaCorte del concepto SRF es \"-2147483648\", que no es el número de día", Ends::Either,
      false);
  add("cut day as an ISO date", param("RetFechaCorte", "2014-06-30"),
      "el parámetro RetFechaCorte del concepto SRF es \"2014-06-30\", que no es un número (", Ends::Either, false);
  add("health window days out of range",
      param("Prf:Fechaini", "2147483647") + param("Prf:Fechafin", "-2147483648") +
          param("Prf:FechafinN", "2147483647") + param("Prf:VerPerAct", "S"),
      "el parámetro Prf:Fechaini del concepto SRF es \"2147483647\", que no es el número de día", Ends::Either, false);
  add("other work variable 300", param("RetNroOtrVar", "300"), "", Ends::Either, false);
  add("other work variable beyond 16 bits", param("RetNroOtrVar", "70000"),
      "el parámetro RetNroOtrVar del concepto SRF es \"70000\", que está fuera del intervalo de -32768 a 32767: "
      "se usa 4464",
      Ends::Either, false);
  add("RetDebug beyond a byte", param("RetDebug", "99999999999999"),
      "el parámetro RetDebug del concepto SRF es \"99999999999999\", que está fuera del intervalo de -2147483648 a "
      "2147483647: se usa 0",
      Ends::Either, false);

  // Dates that are not dates or out of range.
  add("hire date not a date", "UPDATE EMP SET F_ANTIGUEDAD = 'ayer'" + kOne,
      "EMP.F_ANTIGUEDAD de E000017 no es una fecha (ayer): se lee como sin fecha", Ends::Posted, true);
  add("hire date not in the calendar", "UPDATE EMP SET F_ANTIGUEDAD = '2014-02-30'" + kOne,
      "EMP.F_ANTIGUEDAD de E000017 no es una fecha (2014-02-30): se lee como sin fecha", Ends::Posted, true);
  add("hire date empty", "UPDATE EMP SET F_ANTIGUEDAD = ''" + kOne,
      "EMP.F_ANTIGUEDAD de E000017 está vacío: sin fecha (día 0)", Ends::Posted, true);
  add("hire date a day number", "UPDATE EMP SET F_ANTIGUEDAD = 735234" + kOne,
      "EMP.F_ANTIGUEDAD de E000017 no es una fecha (735234): se lee como sin fecha", Ends::Posted, true);
  // Hired on or after the end of the period: left out without a trace.
  add("hire date 9999-12-31", "UPDATE EMP SET F_ANTIGUEDAD = '9999-12-31'" + kOne, "", Ends::Untouched, true);
  add("hire date 0001-01-01", "UPDATE EMP SET F_ANTIGUEDAD = '0001-01-01'" + kOne, "", Ends::Posted, true);
  add("movement dates",
      "UPDATE MOVIMIENTOS SET FECHA = '2014-02-30' WHERE rowid % 2 = 0 AND EMPLEADO = 'E000017';"
      "UPDATE MOVIMIENTOS SET FECHA = '0000-01-01' WHERE rowid % 2 = 1 AND EMPLEADO = 'E000017' AND CONCEPTO = 'PEN'",
      "MOVIMIENTOS de E000017: 205 movimientos sin FECHA válida quedan fuera de toda suma", Ends::Either, true);

  // Negative and enormous amounts.
  add("amounts whose sum overflows", "UPDATE MOVIMIENTOS SET VALOR = 1e308" + kOne + " AND CONCEPTO = 'SUE'",
      "MOVIMIENTOS.VALOR de E000017: 24 valores que no son números, no son finitos o pasan de las 15 cifras de la "
      "nómina se leen como 0 (el primero: 1e+308)",
      Ends::Posted, true);
  add("amounts -1e308", "UPDATE MOVIMIENTOS SET VALOR = -1e308" + kOne + " AND CONCEPTO = 'PEN'",
      "MOVIMIENTOS.VALOR de E000017: 24 valores", Ends::Posted, true);
  add("amount not finite", "UPDATE MOVIMIENTOS SET VALOR = 9e999" + kOne + " AND CONCEPTO = 'HED'",
      "MOVIMIENTOS.VALOR de E000017: 96 valores que no son números, no son finitos o pasan de las 15 cifras de la "
      "nómina se leen como 0 (el primero: inf)",
      Ends::Posted, true);
  add("amount not a number", "UPDATE MOVIMIENTOS SET VALOR = 'mucho'" + kOne + " AND CONCEPTO = 'SUE'",
      "MOVIMIENTOS.VALOR de E000017: 24 valores que no son números, no son finitos o pasan de las 15 cifras de la "
      "nómina se leen como 0 (el primero: 'mucho')",
      Ends::Posted, true);
  add("amounts just below 1e15", "UPDATE MOVIMIENTOS SET VALOR = 9.99e14" + kOne, "", Ends::Posted, true);
  add("negative amounts", "UPDATE MOVIMIENTOS SET VALOR = -VALOR" + kOne, "", Ends::Untouched, true);
  // Absences (grouping AUSE) of 1e300 days read as 0; of 9e14 days they
  // leave divisors below 0, which no sum is divided by (ERR# 2).
  add("absence days enormous", "INSERT INTO MOVIMIENTOS VALUES ('E000017', 'AUS', '2014-05-05', 0, 1e300)",
      "MOVIMIENTOS.CANTIDAD de E000017: 1 valor que no es un número, no es finito o pasa de las 15 cifras de la "
      "nómina se lee como 0 (1e+300)",
      Ends::Posted, true);
  add("absence days just below 1e15", "INSERT INTO MOVIMIENTOS VALUES ('E000017', 'AUS', '2014-05-05', 0, 9e14)", "",
      Ends::Untouched, true);
  add("work variables enormous", "UPDATE VARIABLES SET VALOR = 1e308" + kOne,
      "VARIABLES.VALOR de E000017 número 1 tiene 1e+308, que pasa de las 15 cifras de los valores de la nómina: "
      "se lee como 0",
      Ends::Posted, true);
  add("work variables -9e14", "UPDATE VARIABLES SET VALOR = -9e14" + kOne, "", Ends::Posted, true);
  add("work variable not a number", "UPDATE VARIABLES SET VALOR = 'x'" + kOne + " AND NUMERO = 2",
      "VARIABLES.VALOR de E000017 número 2 tiene 'x', que no es un número: se lee como 0", Ends::Posted, true);
  add("employee's percentages enormous", "UPDATE EMP SET PORC_RETENCION = 1e308, PRC_PRESTACIONAL = -1e300" + kOne,
      "EMP.PORC_RETENCION de E000017 tiene 1e+308, que pasa de las 15 cifras de los valores de la nómina: se lee "
      "como 0",
      Ends::Posted, true);
  add("employee's percentage not a number", "UPDATE EMP SET PORC_RETENCION = 'abc'" + kOne,
      "EMP.PORC_RETENCION de E000017 tiene 'abc', que no es un número: se lee como 0", Ends::Posted, true);
  for (const char* column : {"Prc_DedObl", "Prc_RentaExn", "Prc_Exn"})
    add(column, std::string("UPDATE PRF SET ") + column + " = 1e308",
        std::string("PRF.") + column + " tiene 1e+308, que pasa de las 15 cifras", Ends::Either, false);
  add("policy percentages -9e14", "UPDATE PRF SET Prc_DedObl = -9e14, Prc_RentaExn = -9e14, Prc_Exn = -9e14", "",
      Ends::Either, false);
  add("system values enormous",
      "UPDATE VSY SET SAL_MIN_CONV = 1e308, SAL_MIN_LEGA = -1e308, SAL_MIN_EMPR = 9e999,"
      " PRC_PRESTACIONAL = 'x', TOPE_BASE = 1e20, PORC_MAXIMO = 1e15",
      "VSY.SAL_MIN_EMPR tiene un número que no es finito: se lee como 0", Ends::Either, false);
  add("system values 9e14",
      "UPDATE VSY SET SAL_MIN_CONV = 9e14, SAL_MIN_LEGA = 9e14, SAL_MIN_EMPR = 9e14, "
      "PRC_PRESTACIONAL = 9e14, TOPE_BASE = 9e14, PORC_MAXIMO = 9e14",
      "", Ends::Either, false);
  add("tax table enormous", "UPDATE TIM SET VAR1 = 1e308, VAR2 = -1e308, VAR3 = 9e999",
      "TIM.VAR1 de la clase 2014, fila 1 tiene 1e+308, que pasa de las 15 cifras", Ends::Either, false);
  // Rates of 9e14 % give percentages that the employee record cannot hold:
  // those updates fail (the rest of each employee stays as written, as
  // after any failed update), so the run is no success.
  add("tax table 9e14", "UPDATE TIM SET VAR1 = 9e14, VAR2 = -9e14, VAR3 = 9e14",
      "17 registros de empleado no se pudieron actualizar en EMP (el primero: E000001: PORC_RETENCION tiene más "
      "de 15 cifras)",
      Ends::Either, false, 3);
  add("tax table bounds enormous",
      "UPDATE TIM SET HASTA = 1e308 WHERE HASTA IS NULL; "
      "UPDATE TIM SET DESDE = -1e308 WHERE DESDE = 0",
      "", Ends::Either, false);
  // A UVT value of 1e-300 would make every base in UVT infinite: it is a
  // residue, read as 0, so the year has no UVT value ("Tabla ESSO ValorUVT No
  // encontrado").
  add("UVT value 1e-300", "UPDATE ESSO SET VALOR = 1e-300 WHERE ANO = '2014'", "", Ends::Untouched, false);
  add("UVT value 1e-14", "UPDATE ESSO SET VALOR = 1e-14 WHERE ANO = '2014'", "", Ends::Either, false);
  add("UVT value not a number", "UPDATE ESSO SET VALOR = 'veinte' WHERE ANO = '2014'",
      "ESSO.VALOR de UVT 2014 tiene 'veinte', que no es un número: se lee como 0", Ends::Untouched, false);
  add("UVT value negative", "UPDATE ESSO SET VALOR = -27485 WHERE ANO = '2014'",
      "la tabla ESSO no tiene el valor de la UVT del año 2014", Ends::Untouched, false, 2);

  // Duplicate rows where the keys allow them: the first policy, system and
  // tax-table row counts, duplicated movements are summed.
  add("duplicate movements", "INSERT INTO MOVIMIENTOS SELECT * FROM MOVIMIENTOS" + kOne, "", Ends::Posted, true);
  add("duplicate policy, system values and tax table",
      "INSERT INTO PRF SELECT * FROM PRF; "
      "INSERT INTO VSY SELECT * FROM VSY; INSERT INTO TIM SELECT * FROM TIM",
      "", Ends::Either, false);

  // Missing rows and tables.
  add("no PRF row", "DELETE FROM PRF", "la tabla PRF no tiene fila", Ends::Untouched, false, 2);
  add("no VSY row", "DELETE FROM VSY", "", Ends::Either, false);
  add("empty tax table", "DELETE FROM TIM", "la tabla TIM no tiene ninguna tabla de retención", Ends::Untouched, false,
      2);
  add("no UVT value for the year", "DELETE FROM ESSO WHERE ANO = '2014'",
      "la tabla ESSO no tiene el valor de la UVT del año 2014", Ends::Untouched, false, 2);
  add("no groupings", "DELETE FROM AGRUPACIONES", "", Ends::Untouched, false);
  add("no payroll types", "DELETE FROM TNM", "", Ends::Either, false);

  // Work-variable numbers above 255: LEERVRBTRB takes a byte.
  add("policy work variables out of a byte",
      "UPDATE PRF SET VAR_SALUD = 300, VAR_VIVIENDA = -1; "
      "INSERT INTO VARIABLES VALUES ('E000017', 300, 5000)",
      "PRF.VAR_SALUD es 300, que no es un número de 0 a 255: se lee como 0", Ends::Either, false);
  return c;
}

// An infinite or undefined number as a text form would show it.
bool undefinedNumber(const std::string& text, std::string& where) {
  static const std::regex kUndefined(R"((^|[^A-Za-z])(inf|infinity|nan)([^A-Za-z]|$))", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(text, m, kUndefined)) return false;
  const size_t at = static_cast<size_t>(m.position(0));
  where = text.substr(at < 60 ? 0 : at - 60, 120);
  return true;
}

std::string pdfText(const std::string& pdf) {
  std::string out;
  FILE* p = ::popen(("pdftotext -q '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Per EMP row (by rowid): percentage | procedure | employee variable.
std::map<std::string, std::string> outcome(const std::string& db) {
  std::map<std::string, std::string> o;
  Db d(db);
  for (const std::string& row :
       d.column("SELECT e.rowid || ' ' || quote(e.PORC_RETENCION) || '|' || quote(e.Procedimto) || '|' || "
                "ifnull((SELECT group_concat(quote(VALOR)) FROM EMV v WHERE v.EMPLEADO = e.EMPLEADO), '-') "
                "FROM EMP e"))
    o[row.substr(0, row.find(' '))] = row.substr(row.find(' ') + 1);
  return o;
}

class DamagedDatabases : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new Folder("damaged_databases");
    const auto made = folder_->run({"demo", "base.db", "--empleados", "20"});
    ASSERT_EQ(made.status, 0) << made.err;
    Db(*folder_ / "base.db")
        .exec("UPDATE EMP SET PORC_RETENCION = -1; DELETE FROM EMV; DELETE FROM RRU; PRAGMA wal_checkpoint(TRUNCATE)");
    fs::copy_file(*folder_ / "base.db", *folder_ / "reference.db");
    std::vector<std::string> args = {"run", "reference.db"};
    args.insert(args.end(), kRun.begin(), kRun.end());
    const auto ran = folder_->run(args);
    ASSERT_EQ(ran.status, 0) << ran.err;
    before_ = outcome(*folder_ / "base.db");
    reference_ = outcome(*folder_ / "reference.db");
    const auto damagedRow = Db(*folder_ / "base.db").value("SELECT rowid FROM EMP WHERE EMPLEADO = 'E000017'");
    damagedRow_ = damagedRow;
    ASSERT_NE(reference_.at(damagedRow_), before_.at(damagedRow_)) << "E000017 is posted in the undamaged run";
    ASSERT_NE(reference_.at(damagedRow_).find("|'480000'"), std::string::npos) << reference_.at(damagedRow_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static Folder* folder_;
  static std::map<std::string, std::string> before_, reference_;
  static std::string damagedRow_;
};

Folder* DamagedDatabases::folder_ = nullptr;
std::map<std::string, std::string> DamagedDatabases::before_, DamagedDatabases::reference_;
std::string DamagedDatabases::damagedRow_;

TEST_F(DamagedDatabases, EveryRunEndsWithAClearAnswerAndNoUndefinedNumber) {
  const std::vector<Case> cases = corpus();
  int tried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = *folder_ / "damaged.db";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db + suffix);
    for (const char* out : {"out.syt", "out.pdf"}) fs::remove(*folder_ / out);
    fs::copy_file(*folder_ / "base.db", db);
    Db(db).exec(c.damage);
    const auto damagedBefore = outcome(db);

    std::vector<std::string> args = {"run", "damaged.db"};
    args.insert(args.end(), kRun.begin(), kRun.end());
    const auto r = folder_->run(args);
    ++tried;

    // Refused before anything is written: one message, the file as it was.
    if (c.status == 2) {
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.err.rfind("retefuente run: damaged.db: " + c.message, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(*folder_ / "out.pdf"));
      EXPECT_EQ(outcome(db), damagedBefore);
      continue;
    }

    // The run ended as a run ends: status 0 and the preview written.
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find("Vista previa del reporte: out.pdf"), std::string::npos) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err.find("retefuente run: "), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find("retefuente run: " + c.message), std::string::npos) << r.err;
      // Named once at the end, however many employees read it.
      const size_t first = r.err.find("retefuente run: " + c.message);
      EXPECT_EQ(r.err.find("retefuente run: " + c.message, first + 1), std::string::npos) << r.err;
    }

    // No infinite or undefined number in any output.
    std::string where;
    Db d(db);
    for (const std::string& line : d.column("SELECT TEXTO FROM RRU"))
      EXPECT_FALSE(undefinedNumber(line, where)) << "RRU: " << where;
    for (const std::string& value : d.column("SELECT VALOR FROM EMV WHERE VALOR IS NOT NULL"))
      EXPECT_FALSE(undefinedNumber(value, where)) << "EMV: " << where;
    const auto after = outcome(db);
    for (const auto& [row, state] : after) {
      if (state == damagedBefore.at(row)) continue;  // not written by the run
      EXPECT_EQ(d.value("SELECT typeof(PORC_RETENCION) = 'real' AND abs(PORC_RETENCION) < 1e15 FROM EMP "
                        "WHERE rowid = " +
                        row),
                "1")
          << "EMP row " << row << ": " << state;
    }
    EXPECT_FALSE(undefinedNumber(apptest::readFile(*folder_ / "out.syt"), where)) << "export: " << where;
    const std::string preview = pdfText(*folder_ / "out.pdf");
    EXPECT_NE(preview.find("Empleado"), std::string::npos) << "the preview's text is read";
    EXPECT_FALSE(undefinedNumber(preview, where)) << "preview: " << where;

    // The damaged employee whole or untouched; the others as undamaged.
    const std::string& got = after.at(damagedRow_);
    if (c.damaged == Ends::Untouched) {
      EXPECT_EQ(got, damagedBefore.at(damagedRow_)) << "E000017 untouched";
    }
    if (c.damaged == Ends::Posted) {
      EXPECT_NE(got, damagedBefore.at(damagedRow_)) << "E000017 posted";
    }
    const bool variableWritten = got.find("|-") == std::string::npos && damagedBefore.at(damagedRow_) != got;
    const bool percentageWritten = got.substr(0, got.rfind('|')) !=
                                   damagedBefore.at(damagedRow_).substr(0, damagedBefore.at(damagedRow_).rfind('|'));
    if (variableWritten && c.status == 0) {
      EXPECT_TRUE(percentageWritten) << "a variable without its percentage: " << got;
    }
    if (c.confined) {
      for (const auto& [row, state] : reference_) {
        if (row == damagedRow_) continue;
        EXPECT_EQ(after.at(row), state) << "EMP row " << row;
      }
    }
  }
  RecordProperty("damaged_databases", tried);
  std::printf("damaged databases tried: %d\n", tried);
}

}  // namespace
