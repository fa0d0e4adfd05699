// The record of a run through `retefuente run` on a tiny company: every
// selected employee gets exactly one result row with its reason, the run's
// row counts the employees the selection left out, the trace is tied to
// its run and employee, and a database made before the run tables gets
// them at its first run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/support/fixture.h"

namespace {

using ::testing::HasSubstr;

const char* const kMonths[] = {"2013-12", "2014-01", "2014-02", "2014-03", "2014-04", "2014-05",
                               "2014-06", "2014-07", "2014-08", "2014-09", "2014-10", "2014-11"};

fixture::Employee person(const std::string& code, const std::string& hired = "2010-01-01",
                         const std::string& procedimto = "2") {
  fixture::Employee e;
  e.code = code;
  e.apellidos = "APELLIDO " + code;
  e.nombres = "N";
  e.hired = hired;
  e.procedimto = procedimto;
  e.porcRetencion = 5;
  return e;
}

// A salary of `m` every month of the window, with 4 % of pension.
void paid(fixture::Database& db, const fixture::Employee& e, double m) {
  db.employee(e);
  for (const char* month : kMonths) {
    db.movement(e.code, "SUELDO", std::string(month) + "-15", m);
    db.movement(e.code, "PENSION", std::string(month) + "-15", m * 0.04);
  }
}

// The policy of a small company, a year's window, divisors of 12.
void policy(fixture::Database& db, const std::string& conceptCode = "SRF", const std::string& pm1ps4 = "A") {
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"RetSemBas", "ING"},
                                                                                   {"RetSemPen", "OBL"},
                                                                                   {"RetSemDenB", "12"},
                                                                                   {"RetSemDenP", "12"},
                                                                                   {"RetSemDenS", "12"},
                                                                                   {"RetSemNPorc", "B"},
                                                                                   {"RteAgrup_Cpt_Au", "AUS"},
                                                                                   {"RetSemPm1Ps3", "A"},
                                                                                   {"RetSemPm1Ps4", pm1ps4},
                                                                                   {"RettopProc1", "720"},
                                                                                   {"RteTopDias", "60"},
                                                                                   {"PrfAgrup_Cpt_Sl", "ING"},
                                                                                   {"Prf:VaribSldObl", "DEDSALUD"},
                                                                                   {"RetDebugEmp", ""},
                                                                                   {"RetDebug", "1"}})
    db.param(key, value, conceptCode);
}

class RunRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    db.policy("2014", 25, 25, 30, 1, 2);
    db.systemValues(616000, 616000, 616000, "I", 30, 0, 33);
    db.uvt("2014", 27485);
    db.taxRow("2014", 0, 95, 0, 0, 0);
    db.taxRow("2014", 95, std::nullopt, 19, 95, 0);
    db.grouping("ING", "SUELDO");
    db.grouping("OBL", "PENSION");
    db.grouping("AUS", "AUSENCIA");
    policy(db);
  }

  apptest::Result run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run",        db.path(), "--desde",       "2013-12-01",        "--hasta",
                                     "2014-11-30", "--ano",   "2014",          "--destino",         "Pantalla",
                                     "--salida",   "out",     "--no-imprimir", "--sigue-mostrando", "si"};
    args.insert(args.end(), extra.begin(), extra.end());
    return f.run(args);
  }

  // EMPLEADO -> "RESULTADO|MOTIVO" of run `n`.
  std::map<std::string, std::string> outcomes(int n) {
    std::map<std::string, std::string> out;
    for (const std::string& row :
         db.column("SELECT EMPLEADO || '|' || RESULTADO || '|' || MOTIVO FROM RESULTADOS WHERE CORRIDA = " +
                   std::to_string(n)))
      out[row.substr(0, row.find('|'))] = row.substr(row.find('|') + 1);
    return out;
  }

  fixture::Database db;
  apptest::Folder f;
};

TEST_F(RunRecord, EveryEmployeeHasOneOutcomeWithItsReason) {
  paid(db, person("P1"), 9000000);                     // posted and updated
  paid(db, person("P2", "2013-06-01", "1"), 9000000);  // procedure 1, "A", 540 days < 720: not updated
  paid(db, person("HIRED", "2014-11-30"), 9000000);    // hired on the last day
  paid(db, person("FEW", "2014-11-01"), 9000000);      // 30 days, RteTopDias 60
  db.employee(person("NONE"));                         // no income
  paid(db, person("ABSENT"), 9000000);                 // 400 days absent: divisor below 0
  db.movement("ABSENT", "AUSENCIA", "2014-05-15", 0, 400);
  paid(db, person("FAILS"), 9000000);  // its update fails
  db.exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON EMP WHEN NEW.EMPLEADO = 'FAILS' BEGIN SELECT RAISE(ABORT, 'no'); END");
  fixture::Employee gone = person("GONE");
  gone.estado = "R";
  paid(db, gone, 9000000);
  fixture::Employee notToSettle = person("NOPAY");
  notToSettle.indPLiq = "0";
  paid(db, notToSettle, 9000000);
  paid(db, person("FILTERED"), 9000000);

  const apptest::Result r = run({"--filtro", "EMPLEADO <> 'FILTERED'"});
  EXPECT_EQ(r.status, 3) << r.err;  // the failed update
  EXPECT_EQ(outcomes(1), (std::map<std::string, std::string>{
                             {"ABSENT", "no calculado|divisor_invalido"},
                             {"FAILS", "liquidado|actualizacion_fallida"},
                             {"FEW", "excluido|pocos_dias"},
                             {"HIRED", "excluido|ingreso_posterior"},
                             {"NONE", "no calculado|sin_ingresos"},
                             {"P1", "liquidado|"},
                             {"P2", "liquidado|no_actualiza"},
                         }));
  EXPECT_EQ(db.value("SELECT SELECCIONADOS || ' ' || LIQUIDADOS || ' ' || ACTUALIZADOS || ' ' || EXCLUIDOS || ' ' || "
                     "NO_CALCULADOS || ' ' || FUERA_ESTADO || ' ' || FUERA_NO_LIQUIDAR || ' ' || FUERA_FILTRO || ' ' "
                     "|| CLASE || ' ' || ESTADO FROM CORRIDAS"),
            "7 3 1 2 2 1 1 1 directa terminada");
  // The record holds what was written: P1's new percentage and variable.
  EXPECT_EQ(db.value("SELECT ACTUALIZA || ' ' || PORC_ANTERIOR || ' ' || (PORC_NUEVO = (SELECT PORC_RETENCION FROM "
                     "EMP WHERE EMPLEADO = 'P1')) || ' ' || PROC_NUEVO || ' ' || VARIABLE || ' ' || "
                     "(VARIABLE_NUEVA = (SELECT VALOR FROM EMV WHERE EMPLEADO = 'P1')) FROM RESULTADOS "
                     "WHERE EMPLEADO = 'P1'"),
            "1 5.0 1 2 DEDSALUD 1");
  EXPECT_EQ(db.value("SELECT DETALLE FROM RESULTADOS WHERE EMPLEADO = 'FAILS'"), "no");
  // The summary at the end of the run says each reason.
  EXPECT_THAT(r.out, HasSubstr("Corrida 1 (directa, terminada)"));
  for (const char* reason : {"ingresó en la fecha final", "menos días que el mínimo", "no tiene ingresos acumulados",
                             "su divisor en meses no sirve", "la actualización de su registro en EMP falló",
                             "la política lo deja como está"})
    EXPECT_THAT(r.out, HasSubstr(reason)) << r.out;
  EXPECT_THAT(r.out, HasSubstr("1 no activos, 1 marcados para no liquidar, 1 por el filtro"));
  // The run counted its summary as it stored its rows: the review, which
  // reads them back, says the same.
  const apptest::Result review = f.run({"revisar", db.path(), "1"});
  EXPECT_EQ(review.status, 0) << review.err;
  EXPECT_THAT(r.out, HasSubstr(review.out));
  // Each employee's trace lines carry its code; the run's own lines none.
  EXPECT_EQ(db.value("SELECT count(*) FROM RRU WHERE CORRIDA IS NOT 1"), "0");
  EXPECT_EQ(db.value("SELECT count(DISTINCT EMPLEADO) FROM RRU WHERE EMPLEADO <> ''"), "7");
  const apptest::Result one = f.run({"traza", db.path(), "--corrida", "1", "--empleado", "NONE"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_THAT(one.out, HasSubstr("Empleado sin acumulado NONE"));
  EXPECT_THAT(one.out, ::testing::Not(HasSubstr(" Empleado P1 ")));
}

TEST_F(RunRecord, KeptInProcedure1AndTheRunEndingBeforeAnEmployee) {
  db.exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('SRS', 'RETENCION S')");
  policy(db, "SRS", "S");
  paid(db, person("K1", "2010-01-01", "1"), 9000000);
  paid(db, person("P1"), 9000000);
  EXPECT_EQ(run({"--concepto", "SRS"}).status, 0);
  EXPECT_EQ(outcomes(1),
            (std::map<std::string, std::string>{{"K1", "excluido|procedimiento_1"}, {"P1", "liquidado|"}}));
  // A run without the year's UVT value is refused before it starts; one
  // whose value goes once it has started (a trigger removes it when the run
  // is recorded) ends at the first employee that needs it: that one says
  // why, the rest that the run ended before them.
  db.exec(
      "CREATE TRIGGER uvt_gone AFTER INSERT ON CORRIDAS WHEN NEW.NUMERO = 2 BEGIN "
      "DELETE FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2014'; END");
  const apptest::Result r = run({"--ano", "2014"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outcomes(2), (std::map<std::string, std::string>{{"K1", "no calculado|sin_uvt"},
                                                             {"P1", "no calculado|corrida_terminada"}}));
  const apptest::Result review = f.run({"revisar", db.path(), "2"});
  EXPECT_THAT(review.out, HasSubstr("no hay valor de la UVT para el año"));
  EXPECT_THAT(review.out, HasSubstr("la corrida terminó antes de llegar a este empleado"));
}

TEST_F(RunRecord, ADatabaseMadeBeforeTheRunTablesGetsThemAtItsFirstRun) {
  paid(db, person("P1"), 9000000);
  db.exec(
      "DROP TABLE CORRIDAS; DROP TABLE RESULTADOS; DROP TABLE RRU; "
      "CREATE TABLE RRU (ID INTEGER PRIMARY KEY, TEXTO TEXT COLLATE RTRIM DEFAULT '')");
  EXPECT_THAT(f.run({"revisar", db.path()}).err, HasSubstr("no tiene corridas registradas"));
  const apptest::Result r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outcomes(1), (std::map<std::string, std::string>{{"P1", "liquidado|"}}));
  EXPECT_EQ(db.value("SELECT count(*) FROM RRU WHERE CORRIDA = 1"), db.value("SELECT count(*) FROM RRU"));
}

TEST_F(RunRecord, ARunThatWritesNothingLeavesNoRecord) {
  paid(db, person("P1"), 9000000);
  db.param("RetDebug", "No");
  EXPECT_EQ(run({"--cancelar"}).status, 0);
  EXPECT_EQ(db.value("SELECT count(*) FROM CORRIDAS"), "0");
  // Unset dates: the message box, nothing selected, nothing traced.
  EXPECT_EQ(f.run({"run", db.path(), "--destino", "Pantalla", "--salida", "out", "--no-imprimir"}).status, 0);
  EXPECT_EQ(db.value("SELECT count(*) FROM CORRIDAS"), "0");
}

}  // namespace
