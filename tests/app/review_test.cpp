// Review before anything changes, on the demo company, as a clerk does it:
// a draft, its review and workbook, its approval; the database then is the
// one a direct run leaves (plus the recorded runs), and an approval whose
// employees' data changed since the draft writes nothing.
//
// What the database holds is read with the sqlite3 command, the workbook
// with Python's openpyxl, the preview with pdftotext: readers not ours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/support/law.h"

namespace {

using ::testing::HasSubstr;

// The output of a shell command (tools not ours); fails the test when it fails.
std::string shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
  if (!p) return "(popen failed)";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  const int status = ::pclose(p.release());
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// The rows of `table` as sqlite3 dumps them, in rowid order.
std::string rowsOf(const std::string& db, const std::string& table) {
  return shell("sqlite3 -batch '" + db + "' \"SELECT quote(rowid), * FROM " + table + " ORDER BY rowid\"");
}

const std::vector<std::string> kRun = {"--desde",   "2013-12-01", "--hasta",       "2014-11-30",        "--ano", "2014",
                                       "--destino", "Archivo",    "--no-imprimir", "--sigue-mostrando", "si"};

class Review : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    made_ = new apptest::Folder("Review_company");
    ASSERT_EQ(made_->run({"demo", "empresa.db", "--empleados", "300"}).status, 0);
  }
  static void TearDownTestSuite() {
    delete made_;
    made_ = nullptr;
  }

  std::string copy(const std::string& name) {
    shell("sqlite3 '" + *made_ / "empresa.db" + "' 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null && cp '" +
          *made_ / "empresa.db" + "' '" + f / name + "'");
    return name;
  }
  apptest::Result run(const std::string& db, const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run", db, "--salida", out};
    args.insert(args.end(), kRun.begin(), kRun.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return f.run(args);
  }

  static apptest::Folder* made_;
  apptest::Folder f;
};
apptest::Folder* Review::made_ = nullptr;

// The issue's "done when", on the demo company.
TEST_F(Review, ADraftReviewedAndApprovedLeavesWhatADirectRunLeaves) {
  const std::string draft = f / copy("borrador.db"), direct = f / copy("directa.db");
  const std::string empBefore = rowsOf(draft, "EMP"), emvBefore = rowsOf(draft, "EMV");

  const apptest::Result d = run("borrador.db", "b", {"--borrador"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_THAT(d.out, HasSubstr("Corrida 1 (borrador, borrador)"));
  EXPECT_THAT(d.out, HasSubstr("Salidas: b.pdf, b.syt"));
  EXPECT_THAT(d.out, HasSubstr("retefuente aprobar borrador.db 1"));
  // The draft leaves EMP and EMV byte for byte as they were.
  EXPECT_EQ(rowsOf(draft, "EMP"), empBefore);
  EXPECT_EQ(rowsOf(draft, "EMV"), emvBefore);
  // Its preview carries the draft mark on every page.
  const std::string pages = shell("pdfinfo '" + f / "b.pdf" + "' | sed -n 's/^Pages: *//p'");
  EXPECT_EQ(shell("pdftotext '" + f / "b.pdf" + "' - | grep -c 'BORRADOR - corrida 1 - sin aplicar'"), pages);

  // The workbook, read back by openpyxl: its sheets, cells and types.
  const apptest::Result w = f.run({"revisar", "borrador.db", "--xlsx", "revision.xlsx"});
  ASSERT_EQ(w.status, 0) << w.err;
  apptest::writeFile(f / "read.py", R"(
import sys, datetime, sqlite3, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print(book.sheetnames)
res, left, run = book['Resultados'], book['Excluidos'], book['Corrida']
head = [c.value for c in res[1]]
col = {name: i for i, name in enumerate(head)}
number = lambda v: isinstance(v, (int, float)) and not isinstance(v, bool)
db = sqlite3.connect(sys.argv[2])
rows = list(res.iter_rows(min_row=2, values_only=True))
expected = db.execute("SELECT EMPLEADO, PORC_ANTERIOR, PORC_NUEVO, BASE_UVT FROM RESULTADOS ORDER BY POSICION").fetchall()
assert len(rows) == len(expected), (len(rows), len(expected))
for r, (code, before, after, uvt) in zip(rows, expected):
    assert r[col['Empleado']] == code, (r, code)
    assert number(r[col['Porcentaje anterior']]), r
    assert r[col['Porcentaje anterior']] == before and r[col['Porcentaje nuevo']] == after, (r, before, after)
    assert abs(r[col['Diferencia']] - (after - before)) < 1e-9, r
    if uvt is not None: assert number(r[col['Base mensual en UVT']]) and r[col['Base mensual en UVT']] == uvt
    assert r[col['Fecha de ingreso']] is None or isinstance(r[col['Fecha de ingreso']], datetime.datetime), r
    assert r[col['Resultado']] in ('liquidado', 'excluido', 'no calculado') and r[col['Motivo']], r
notPosted = db.execute("SELECT EMPLEADO FROM RESULTADOS WHERE RESULTADO <> 'liquidado' ORDER BY POSICION").fetchall()
leftRows = list(left.iter_rows(min_row=2, values_only=True))
assert [r[1] for r in leftRows] == [c for (c,) in notPosted], (leftRows, notPosted)
assert all(r[4] for r in leftRows), leftRows
labels = {r[0]: r[1] for r in run.iter_rows(values_only=True)}
assert isinstance(labels['Desde'], datetime.datetime) and labels['Desde'].date() == datetime.date(2013, 12, 1), labels
assert labels['Seleccionados'] == len(rows) and number(labels['Seleccionados']), labels
assert labels['Clase'] == 'borrador', labels
print(len(rows), len(leftRows))
)");
  const std::string read =
      shell("/usr/bin/python3 '" + f / "read.py" + "' '" + f / "revision.xlsx" + "' '" + draft + "'");
  EXPECT_THAT(read, HasSubstr("['Resultados', 'Excluidos', 'Corrida']"));

  // Every selected employee not on the report has its reason in revisar.
  const apptest::Result summary = f.run({"revisar", "borrador.db"});
  ASSERT_EQ(summary.status, 0) << summary.err;
  const std::string notPosted =
      shell("sqlite3 -batch '" + draft +
            "' \"SELECT count(*) FROM RESULTADOS WHERE RESULTADO <> 'liquidado' AND MOTIVO <> ''\" | tr -d '\\n'");
  EXPECT_NE(notPosted, "0");
  EXPECT_EQ(shell("sqlite3 -batch '" + draft + "' \"SELECT count(*) FROM RESULTADOS WHERE RESULTADO <> 'liquidado'\""),
            notPosted + "\n");
  EXPECT_THAT(summary.out, HasSubstr("no tiene ingresos acumulados en el período"));

  // Approved, the draft gives the rows of a direct run.
  const apptest::Result a = f.run({"aprobar", "borrador.db"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_THAT(a.out, HasSubstr("Borrador 1 aprobado"));
  ASSERT_EQ(run("directa.db", "d").status, 0);
  for (const char* table : {"EMP", "EMV", "RRU", "VARIABLES", "PARAMETROS"})
    EXPECT_EQ(rowsOf(draft, table), rowsOf(direct, table)) << table;
  EXPECT_NE(rowsOf(draft, "EMP"), empBefore);

  // The history keeps the percentage before the run and the new one.
  const std::string code =
      shell("sqlite3 -batch '" + draft +
            "' \"SELECT EMPLEADO FROM RESULTADOS WHERE ACTUALIZA = 1 AND PORC_NUEVO > PORC_ANTERIOR "
            "ORDER BY POSICION LIMIT 1\" | tr -d '\\n'");
  const std::string change =
      shell("sqlite3 -batch '" + draft +
            "' \"SELECT printf('%.2f -> %6.2f', PORC_ANTERIOR, PORC_NUEVO) FROM RESULTADOS WHERE "
            "EMPLEADO = '" +
            code + "'\" | tr -d '\\n'");
  const apptest::Result h = f.run({"historial", "borrador.db", "--empleado", code});
  EXPECT_THAT(h.out, HasSubstr("borrador  aprobada"));
  EXPECT_THAT(h.out, HasSubstr(change)) << h.out;

  // Once only.
  const apptest::Result again = f.run({"aprobar", "borrador.db", "1"});
  EXPECT_EQ(again.status, 2);
  EXPECT_THAT(again.err, HasSubstr("una sola vez"));
}

// A movement, an employee row or a work variable changed after the draft
// blocks that employee's approval and no other's; a parameter of the
// concept blocks everyone's.
TEST_F(Review, DataChangedAfterTheDraftBlocksThoseEmployees) {
  const std::string db = f / copy("cambios.db");
  const std::string emvBefore = rowsOf(db, "EMV");
  ASSERT_EQ(run("cambios.db", "c", {"--borrador"}).status, 0);
  const std::vector<std::string> changed = {"E000010", "E000020", "E000030"};
  shell("sqlite3 '" + db +
        "' \"UPDATE MOVIMIENTOS SET VALOR = VALOR + 1 WHERE rowid = (SELECT min(rowid) FROM MOVIMIENTOS WHERE "
        "EMPLEADO = 'E000010'); UPDATE EMP SET NOMBRES = NOMBRES || 'X' WHERE EMPLEADO = 'E000020';"
        "INSERT OR REPLACE INTO VARIABLES (EMPLEADO, NUMERO, VALOR) VALUES ('E000030', 1, 12345)\"");
  const std::string empChanged = rowsOf(db, "EMP");
  const apptest::Result blocked = f.run({"aprobar", "cambios.db"});
  EXPECT_EQ(blocked.status, 1) << blocked.err;
  EXPECT_THAT(blocked.err, HasSubstr("3 empleado(s) cambiaron después del borrador 1"));
  EXPECT_THAT(blocked.err, HasSubstr(": E000010, E000020, E000030."));
  EXPECT_EQ(rowsOf(db, "EMP"), empChanged);
  EXPECT_EQ(rowsOf(db, "EMV"), emvBefore);

  const apptest::Result others = f.run({"aprobar", "cambios.db", "--excepto", "E000010,E000020,E000030"});
  ASSERT_EQ(others.status, 0) << others.err;
  for (const std::string& code : changed)
    EXPECT_EQ(shell("sqlite3 -batch '" + db + "' \"SELECT PORC_RETENCION FROM EMP WHERE EMPLEADO = '" + code + "'\""),
              shell("sqlite3 -batch '" + *made_ / "empresa.db" +
                    "' \"SELECT PORC_RETENCION FROM EMP WHERE EMPLEADO = '" + code + "'\""))
        << code;
  EXPECT_EQ(shell("sqlite3 -batch '" + db +
                  "' \"SELECT count(*) FROM RESULTADOS r JOIN EMP e ON e.EMPLEADO = r.EMPLEADO WHERE r.ACTUALIZA = 1 "
                  "AND r.EMPLEADO NOT IN ('E000010', 'E000020', 'E000030') AND (e.PORC_RETENCION <> r.PORC_NUEVO OR "
                  "e.Procedimto <> r.PROC_NUEVO)\""),
            "0\n");

  // A parameter of the concept changed: no employee of a new draft passes.
  ASSERT_EQ(run("cambios.db", "c2", {"--borrador"}).status, 0);
  shell("sqlite3 '" + db + "' \"UPDATE PARAMETROS SET VALOR = '13' WHERE CLAVE = 'RetSemDenB'\"");
  const apptest::Result all = f.run({"aprobar", "cambios.db", "2", "--solo", "E000001,E000002"});
  EXPECT_EQ(all.status, 1);
  EXPECT_THAT(all.err, HasSubstr("2 empleado(s) cambiaron"));
  // Discarded, it cannot be approved any more.
  EXPECT_EQ(f.run({"descartar", "cambios.db", "2"}).status, 0);
  EXPECT_EQ(f.run({"aprobar", "cambios.db", "2"}).status, 2);
  EXPECT_THAT(f.run({"aprobar", "cambios.db", "--solo", "NADIE"}).err, HasSubstr("no tiene ningún borrador"));
}

// Under a later law the run looks its base up in the law's tax table (the
// class of the year of application), not in the policy's: a change to that
// table after the draft blocks the approval, and undone, lets it through.
TEST_F(Review, ALaterLawsTaxTableChangedAfterTheDraftBlocksTheApproval) {
  ASSERT_EQ(f.run({"init", "ley.db"}).status, 0);
  for (const char* t : {"CPT", "TNM", "PRF", "VSY", "AGRUPACIONES", "PARAMETROS", "EMP", "MOVIMIENTOS"})
    ASSERT_EQ(f.run({"import", "ley.db", t, fixture::sourceFolder("tests/support/law_company/") + t + ".csv"}).status,
              0)
        << t;
  const apptest::Result draft = f.run({"run", "ley.db", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--destino",
                                       "Archivo", "--salida", "l", "--no-imprimir", "--borrador"});
  ASSERT_EQ(draft.status, 0) << draft.err;
  const std::string db = f / "ley.db";
  EXPECT_EQ(shell("sqlite3 -batch '" + db + "' \"SELECT LEY || ' ' || CLASE_TIM FROM CORRIDAS\""), "2023 2020\n");
  shell("sqlite3 '" + db + "' \"UPDATE TIM SET VAR1 = VAR1 + 1 WHERE CLASE = '2020'\"");
  const apptest::Result blocked = f.run({"aprobar", "ley.db"});
  EXPECT_EQ(blocked.status, 1) << blocked.err;
  EXPECT_THAT(blocked.err, HasSubstr("cambiaron después del borrador 1"));
  shell("sqlite3 '" + db + "' \"UPDATE TIM SET VAR1 = VAR1 - 1 WHERE CLASE = '2020'\"");
  const apptest::Result applied = f.run({"aprobar", "ley.db"});
  EXPECT_EQ(applied.status, 0) << applied.err;
}

}  // namespace
