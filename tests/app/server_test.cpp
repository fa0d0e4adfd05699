// The commands on a payroll database on a PostgreSQL server (a scratch
// database of the test server per test): the schema as the contract fixes
// it, init and import giving the same rows as on a file, copiar between the
// two backends, the keys' trailing blanks, case and accents as on a file,
// and the commands not yet built for a server refusing cleanly. Rows are
// read back with SQLite's and libpq's own calls, not the program's.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/database/database_uri.h"
#include "tests/app/command.h"
#include "tests/support/backend_rows.h"
#include "tests/support/pg_server.h"

namespace {

using apptest::Folder;
using namespace backendrows;

TEST(Server, SchemaHasTheContractsColumnsTypesAndKeys) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
  // T text (bpchar "C", '' by default), N text without a default, R double,
  // I bigint, Z bigint 0 by default, M bigint not null, D date, K identity
  // by default (a row number), A identity always (the written order).
  const std::map<std::string, std::string> expected = {
      {"emp",
       "empleado:T apellidos:T nombres:T f_antiguedad:D tipo_nom:T clase_nom:T procedimto:T porc_retencion:R "
       "centro_costo:T tipo_salario:T prc_prestacional:R estado:T ind_p_liq:T fila:A key(empleado)"},
      {"prf", "clase_timp:T prc_dedobl:R prc_rentaexn:R prc_exn:R var_salud:I var_vivienda:I fila:A"},
      {"vsy",
       "sal_min_conv:R sal_min_lega:R sal_min_empr:R tipo_sal_int:T prc_prestacional:R tope_base:R porc_maximo:R "
       "fila:A"},
      {"tnm", "tipo_nom:T nombre:T key(tipo_nom)"},
      {"cpt", "concepto:T nombre:T fila:A key(concepto)"},
      {"parametros", "concepto:T clave:T valor:T fila:A key(concepto,clave)"},
      {"esso", "nombre:T ano:T valor:R key(nombre,ano)"},
      {"tim", "clase:T desde:R hasta:R var1:R var2:R var3:R fila:A"},
      {"agrupaciones", "agrupacion:T concepto:T key(agrupacion,concepto)"},
      {"movimientos", "empleado:T concepto:T fecha:D valor:R cantidad:R fila:A"},
      {"variables", "empleado:T numero:M valor:R key(empleado,numero)"},  // a key's column is never NULL
      {"emv", "empleado:T variable:T valor:T centro_costo:T key(empleado,variable)"},
      {"rru", "id:K texto:T corrida:I empleado:T key(id)"},
      {"corridas",
       "numero:K clase:T estado:T inicio:T fin:T usuario:T version:T desde:D hasta:D ano:T mes:T periodo:T "
       "concepto:T filtro:T destino:T salida:T ley:T seleccionados:Z liquidados:Z actualizados:Z excluidos:Z "
       "no_calculados:Z fuera_estado:Z fuera_no_liquidar:Z fuera_filtro:Z traza_desde:I traza_hasta:I aprobo:T "
       "aprobada:T aplicados:I resultados_desde:I resultados_hasta:I clase_tim:T key(numero)"},
      {"resultados",
       "id:K corrida:M posicion:M empleado:T nombre:T resultado:T motivo:T detalle:T actualiza:Z porc_anterior:R "
       "porc_nuevo:R porc_reporte:R proc_anterior:T proc_nuevo:T dias:I ingreso:R salario:R ded_obl_periodo:R "
       "ded_obligatorias:R exento:R deducible:R salud_periodo:R ded_salud:R base_uvt:R divisor:R divisor_salud:R "
       "variable:T variable_anterior:N variable_nueva:N variable_cc:T variables_leidas:T huella:T f_antiguedad:D "
       "key(id)"},
  };
  // Read from the server's catalog with psql.
  const std::string catalog =
      "SELECT table_name, string_agg(column_name || ':' || CASE "
      "WHEN is_identity = 'YES' THEN CASE identity_generation WHEN 'ALWAYS' THEN 'A' ELSE 'K' END "
      "WHEN data_type = 'character' AND collation_name = 'C' AND character_maximum_length IS NULL "
      "THEN CASE WHEN column_default = '''''::bpchar' THEN 'T' WHEN column_default IS NULL THEN 'N' ELSE '?' END "
      "WHEN data_type = 'double precision' AND column_default IS NULL THEN 'R' "
      "WHEN data_type = 'bigint' THEN CASE WHEN column_default = '0' THEN 'Z' WHEN is_nullable = 'NO' THEN 'M' "
      "ELSE 'I' END "
      "WHEN data_type = 'date' THEN 'D' ELSE data_type END, ' ' ORDER BY ordinal_position) || coalesce(' key(' || "
      "(SELECT string_agg(k.column_name, ',' ORDER BY k.ordinal_position) FROM "
      "information_schema.key_column_usage k JOIN information_schema.table_constraints tc "
      "ON tc.constraint_name = k.constraint_name AND tc.constraint_type = 'PRIMARY KEY' "
      "WHERE k.table_name = c.table_name) || ')', '') "
      "FROM information_schema.columns c WHERE table_schema = 'public' GROUP BY table_name ORDER BY table_name";
  std::string out;
  FILE* psql = ::popen(("psql -X -A -t -F '=' -d '" + server.uri() + "' -c \"" + catalog + "\"").c_str(), "r");
  ASSERT_NE(psql, nullptr);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, psql)) > 0;) out.append(buffer, n);
  ASSERT_EQ(::pclose(psql), 0);
  std::map<std::string, std::string> actual;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) actual[line.substr(0, eq)] = line.substr(eq + 1);
  EXPECT_EQ(actual, expected);
  // The indexes the run's reads need.
  EXPECT_EQ(server.value("SELECT string_agg(indexdef, ' | ' ORDER BY indexname) FROM pg_indexes WHERE schemaname = "
                         "'public' AND indexname NOT LIKE '%pkey'"),
            "CREATE INDEX movimientos_emp_cpt_fecha ON public.movimientos USING btree (empleado, concepto NULLS "
            "FIRST, fecha NULLS FIRST, fila) INCLUDE (valor, cantidad) | CREATE INDEX tim_clase_desde ON public.tim "
            "USING btree (clase, desde NULLS FIRST, fila)");
}

TEST(Server, InitRefusesADatabaseWithPayrollTablesUnlessForced) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
  server.exec("INSERT INTO tnm VALUES ('01', 'Mensual')");
  const auto again = f.run({"init", server.uri()});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("ya tiene tablas de la nómina (EMP, PRF"), std::string::npos) << again.err;
  EXPECT_EQ(server.value("SELECT count(*) FROM tnm"), "1");
  ASSERT_EQ(f.run({"init", server.uri(), "--forzar"}).status, 0);
  EXPECT_EQ(server.value("SELECT count(*) FROM tnm"), "0");
  EXPECT_EQ(server.value("SELECT count(*) FROM esso"), "21");
}

TEST(Server, TheTemplateCompanyGivesTheSameRowsAsOnAFile) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  for (const std::string& db : {f / "nomina.db", server.uri()}) {
    ASSERT_EQ(f.run({"init", db}).status, 0);
    for (const char* t : kTemplateFiles) {
      const auto r = f.run({"import", db, t, templateFile(t)});
      ASSERT_EQ(r.status, 0) << t << ": " << r.err;
    }
    // Updated by key, and a year's UVT added, on each.
    apptest::writeFile(f / "emp.csv", "EMPLEADO;PORC_RETENCION;F_ANTIGUEDAD\nE001   ;12,5;31/01/2020\n");
    ASSERT_EQ(f.run({"import", db, "emp", f / "emp.csv", "--actualizar"}).status, 0);
    ASSERT_EQ(f.run({"uvt", db, "2027", "52000.5"}).status, 0);
  }
  for (const std::string& t : kTables)
    EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), t), t), sortedUnlessOrdered(fileRows(f / "nomina.db", t), t))
        << t;
  EXPECT_EQ(server.value("SELECT f_antiguedad FROM emp WHERE empleado = 'E001'"), "2020-01-31");
}

TEST(Server, TheDemoCompanyGivesTheSameRowsAsOnAFile) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  for (const std::string& db : {f / "demo.db", server.uri()}) {
    const auto r = f.run({"demo", db, "--empleados", "60", "--semilla", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("60 empleados"), std::string::npos) << r.out;
  }
  for (const std::string& t : kTables)
    EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), t), t), sortedUnlessOrdered(fileRows(f / "demo.db", t), t))
        << t;
  EXPECT_GT(std::stoll(server.value("SELECT count(*) FROM movimientos")), 5000);
  // A company already there stays, unless --forzar.
  const auto again = f.run({"demo", server.uri(), "--empleados", "5"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("ya tiene tablas de la nómina"), std::string::npos) << again.err;
  EXPECT_EQ(server.value("SELECT count(*) FROM emp"), "60");
  ASSERT_EQ(f.run({"demo", server.uri(), "--empleados", "5", "--forzar"}).status, 0);
  EXPECT_EQ(server.value("SELECT count(*) FROM emp"), "5");
}

TEST(Server, CopiarFromAFileToAServerAndBackGivesTheSameRows) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"init", "origen.db"}).status, 0);
  for (const char* t : kTemplateFiles) ASSERT_EQ(f.run({"import", "origen.db", t, templateFile(t)}).status, 0);
  // A run's record and trace come along.
  const auto run = f.run(
      {"run", "origen.db", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--destino", "Archivo", "--salida", "r"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
  ASSERT_EQ(f.run({"init", "vuelta.db"}).status, 0);
  const auto there = f.run({"copiar", "origen.db", server.uri()});
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(there.out.find("password"), std::string::npos);
  const auto back = f.run({"copiar", server.uri(), "vuelta.db"});
  ASSERT_EQ(back.status, 0) << back.err;
  for (const std::string& t : kTables) EXPECT_EQ(fileRows(f / "vuelta.db", t), fileRows(f / "origen.db", t)) << t;
  EXPECT_GT(fileRows(f / "vuelta.db", "RESULTADOS").size(), 0u);
  // The server numbers new runs after the copied ones.
  EXPECT_EQ(server.value("SELECT nextval(pg_get_serial_sequence('corridas', 'numero'))"),
            std::to_string(fileRows(f / "origen.db", "CORRIDAS").size() + 1));
  // Into a destination that holds a company already: refused, unchanged.
  const auto again = f.run({"copiar", "origen.db", server.uri()});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("ya tiene datos de empresa (EMP"), std::string::npos) << again.err;
}

TEST(Server, CopiarRefusesWhatTheDestinationCannotHoldNamingTableRowAndColumn) {
  SKIP_WITHOUT_SERVER();
  struct Case {
    const char* sql;  // run on the file after the template's EMP is in
    const char* expected;
  };
  const Case cases[] = {
      {"UPDATE EMP SET PORC_RETENCION = 'seis' WHERE EMPLEADO = 'E002'",
       "la fila 2 de EMP, columna PORC_RETENCION, tiene 'seis'"},
      {"UPDATE EMP SET F_ANTIGUEDAD = '2020-02-30' WHERE EMPLEADO = 'E003'",
       "la fila 3 de EMP, columna F_ANTIGUEDAD, tiene '2020-02-30'"},
      {"INSERT INTO VARIABLES VALUES ('E001', '2.5', 1)", "columna NUMERO, tiene '2.5'"},
      // Bytes that are not UTF-8, refused by the server in the stream of
      // the table's rows: named by the row's line in the stream.
      {"UPDATE EMP SET NOMBRES = CAST(x'ff' AS TEXT) WHERE EMPLEADO = 'E003'", "rechazó la fila 3 de EMP"},
  };
  for (const Case& c : cases) {
    const fixture::ScratchServerDatabase server;
    Folder f;
    ASSERT_EQ(f.run({"init", "origen.db"}).status, 0);
    ASSERT_EQ(f.run({"import", "origen.db", "EMP", templateFile("EMP")}).status, 0);
    ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
    apptest::Db(f / "origen.db").exec(c.sql);
    const auto r = f.run({"copiar", "origen.db", server.uri()});
    EXPECT_EQ(r.status, 2) << c.sql;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(server.value("SELECT count(*) FROM emp"), "0") << c.sql;
  }
}

TEST(Server, KeysIgnoreTrailingBlanksOnlyAsOnAFile) {
  SKIP_WITHOUT_SERVER();
  struct Case {
    const char* name;
    const char* csv;  // EMPLEADO,APELLIDOS
    bool loads;
  };
  const Case cases[] = {
      {"trailing blanks are the same key", "E1,A\nE1   ,B\n", false},
      {"leading blanks, case, accents and a combining accent are other keys",
       "E1,A\n E1,B\ne1,C\n\xC3\x89"
       "1,D\nE\xCC\x81"
       "1,E\nE1\t,F\n",
       true},
  };
  for (const Case& c : cases) {
    const fixture::ScratchServerDatabase server;
    Folder f;
    apptest::writeFile(f / "emp.csv", std::string("EMPLEADO,APELLIDOS\n") + c.csv);
    // Then the row of key E1 updated through a key with blanks.
    apptest::writeFile(f / "upd.csv", "EMPLEADO,APELLIDOS\nE1  ,Z\n");
    std::vector<Table> rows;
    for (const std::string& db : {f / "nomina.db", server.uri()}) {
      ASSERT_EQ(f.run({"init", db}).status, 0);
      const auto r = f.run({"import", db, "EMP", "emp.csv"});
      EXPECT_EQ(r.status, c.loads ? 0 : 2) << c.name << " on " << db << ": " << r.err;
      if (!c.loads) {
        EXPECT_NE(r.err.find("línea 3"), std::string::npos) << r.err;
      }
      const auto u = f.run({"import", db, "EMP", "upd.csv", "--actualizar"});
      EXPECT_EQ(u.status, 0) << u.err;
      EXPECT_NE(u.out.find(c.loads ? "1 fila actualizada" : "y 1 agregada"), std::string::npos) << u.out;
    }
    EXPECT_EQ(serverRows(server.uri(), "EMP"), fileRows(f / "nomina.db", "EMP")) << c.name;
  }
}

// The template company on a file, a traced draft and a direct run recorded
// in it, and the same copied to a server: what the commands that read and
// write the run record show of each.
class ServerRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fixture::serverUri().empty()) GTEST_SKIP() << "sin servidor PostgreSQL (RETEFUENTE_PG_URI)";
    server_ = std::make_unique<fixture::ScratchServerDatabase>();
    ASSERT_EQ(f_.run({"init", "nomina.db"}).status, 0);
    for (const char* t : kTemplateFiles) ASSERT_EQ(f_.run({"import", "nomina.db", t, templateFile(t)}).status, 0);
    apptest::Db(f_ / "nomina.db")
        .exec(
            "UPDATE PARAMETROS SET VALOR = '1' WHERE CLAVE = 'RetDebug'; "
            "UPDATE PARAMETROS SET VALOR = 'E001' WHERE CLAVE = 'RetDebugEmp'");
    // A direct run, then the draft (the last run, nothing changed since).
    for (const char* kind : {"--filtro", "--borrador"}) {
      std::vector<std::string> args = {"run",        "nomina.db", "--desde", "2025-06-01", "--hasta",
                                       "2026-05-31", "--salida",  "r",       kind};
      if (std::string(kind) == "--filtro") args.push_back("EMP.EMPLEADO <> 'E003'");
      const auto run = f_.run(args);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    ASSERT_EQ(f_.run({"init", uri()}).status, 0);
    const auto copied = f_.run({"copiar", "nomina.db", uri()});
    ASSERT_EQ(copied.status, 0) << copied.err;
  }

  const std::string& uri() const { return server_->uri(); }

  // The command on DB (the file, then the server): its status and its
  // output and errors with the database's name as "DB".
  std::pair<std::string, std::string> onBoth(const std::vector<std::string>& words) {
    return onBoth(words, "nomina.db", uri());
  }
  std::pair<std::string, std::string> onBoth(const std::vector<std::string>& words, const std::string& file,
                                             const std::string& server) {
    std::string shown[2];
    int i = 0;
    for (const std::string& db : {file, server}) {
      std::vector<std::string> args = words;
      std::replace(args.begin(), args.end(), std::string("DB"), db);
      const apptest::Result r = f_.run(args);
      std::string all = "status " + std::to_string(r.status) + "\n" + r.out + r.err;
      for (const std::string& name : {db, platform::databaseDisplayName(db)})
        for (size_t at; (at = all.find(name)) != std::string::npos;) all.replace(at, name.size(), "DB");
      shown[i++] = all;
    }
    return {shown[0], shown[1]};
  }

  Folder f_;
  std::unique_ptr<fixture::ScratchServerDatabase> server_;
};

TEST_F(ServerRecord, TheRunRecordReadsTheSameOnAServer) {
  const std::vector<std::vector<std::string>> commands = {
      {"historial", "DB"},
      {"historial", "DB", "--empleado", "E001"},
      {"historial", "DB", "--empleado", "NADIE"},
      {"revisar", "DB"},
      {"revisar", "DB", "1"},
      {"revisar", "DB", "9"},
      {"revisar", "DB", "1", "--empleado", "E001"},
      {"revisar", "DB", "--empleado", "CASO3"},
      {"revisar", "DB", "1", "--empleado", "NADIE"},
  };
  for (const auto& c : commands) {
    const auto [file, server] = onBoth(c);
    EXPECT_EQ(server, file) << c[0] << " " << (c.size() > 2 ? c[2] : "");
  }
  // The trace and figures are there to compare.
  EXPECT_NE(onBoth({"revisar", "DB", "1", "--empleado", "E001"}).first.find("Porcentaje nuevo"), std::string::npos);
  // The workbook of a run: the same cells.
  for (const std::string& db : {std::string("nomina.db"), uri()}) {
    const auto w = f_.run({"revisar", db, "1", "--xlsx", db == uri() ? "servidor.xlsx" : "archivo.xlsx"});
    ASSERT_EQ(w.status, 0) << w.err;
  }
  // Its sheets, read with Python's zipfile (docProps holds the time it was
  // written).
  auto sheets = [&](const std::string& book) {
    std::string out;
    FILE* p = ::popen(("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                       "sys.stdout.buffer.write(b''.join(z.read(n) for n in sorted(z.namelist()) "
                       "if n.startswith('xl/')))\" '" +
                       f_ / book + "'")
                          .c_str(),
                      "r");
    char buffer[4096];
    for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    EXPECT_EQ(p ? ::pclose(p) : -1, 0);
    return out;
  };
  const std::string fromFile = sheets("archivo.xlsx");
  EXPECT_NE(fromFile.find("CASO3"), std::string::npos);
  EXPECT_TRUE(sheets("servidor.xlsx") == fromFile);
}

TEST_F(ServerRecord, VerificarFindsTheSameInTheDataOfAServer) {
  // The same changes on both: keys the run does not read or cannot read
  // (named in the order they were written), a procedure "2" without a
  // percentage, an employee without income.
  const std::string changes =
      "INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'retsembas', 'X'), ('SRF', 'Zeta', '1'), "
      "('SRF', 'Alfa', NULL); UPDATE PARAMETROS SET VALOR = 'treinta' WHERE CLAVE = 'RteTopDias'; "
      "UPDATE EMP SET PORC_RETENCION = NULL WHERE EMPLEADO = 'E002'; "
      "DELETE FROM MOVIMIENTOS WHERE EMPLEADO = 'E004'";
  apptest::Db(f_ / "nomina.db").exec(changes);
  server_->exec(changes);
  // With a condition on the employees too: on a server it goes through the
  // run's own selection, and finds what the file's query finds.
  const std::vector<std::vector<std::string>> commands = {
      {"verificar", "DB", "--desde", "2025-06-01", "--hasta", "2026-05-31"},
      {"verificar", "DB", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--ley", "2014", "--ano", "1999"},
      {"verificar", "DB", "--concepto", "NADA"},
      {"verificar", "DB", "--desde", "2010-01-01", "--hasta", "2010-12-31", "--ley", "2014"},
      {"verificar", "DB", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--filtro",
       "EMP.EMPLEADO IN ('E002', 'E004', 'E006') -- tres"},
      {"verificar", "DB", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--filtro", "EMP.EMPLEADO = 'E001'"},
      {"verificar", "DB", "--desde", "2025-06-01", "--hasta", "2026-05-31", "--filtro", "EMP.EMPLEADO = 'NADIE'"},
      {"verificar", "DB", "--filtro", "EMP.F_ANTIGUEDAD > '2025-06-01'"},
  };
  // Every line but the second, the check of the files: SQLite's on a file,
  // amcheck's on a server.
  auto withoutFileCheck = [](const std::string& out) {
    std::istringstream in(out);
    std::string kept;
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (++n != 3) kept += line + "\n";  // the status, the title, then that line
    return kept;
  };
  for (const auto& c : commands) {
    const auto [file, server] = onBoth(c);
    EXPECT_EQ(withoutFileCheck(server), withoutFileCheck(file)) << c.back();
  }
  const std::string first = onBoth(commands[0]).second;
  EXPECT_NE(first.find("retsembas"), std::string::npos) << first;
  EXPECT_NE(first.find("E002"), std::string::npos) << first;
  EXPECT_LT(first.find("'Zeta'"), first.find("'Alfa'")) << first;
  const std::string three = onBoth(commands[4]).second;
  EXPECT_NE(three.find("E002"), std::string::npos) << three;
  EXPECT_NE(three.find("E004"), std::string::npos) << three;
}

TEST(Server, VerificarChecksTheServersFilesWithAmcheckWhenItMay) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
  for (const char* t : kTemplateFiles) ASSERT_EQ(f.run({"import", server.uri(), t, templateFile(t)}).status, 0);
  const std::string role = server.name() + "_lector";
  server.exec("CREATE ROLE " + role + " LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
  const std::string asRole = server.uri() + (server.uri().find('?') == std::string::npos ? "?" : "&") + "user=" + role;
  struct Case {
    const char* name;
    const char* sql;  // run first by the server's superuser
    bool complete;
    const std::string* uri;
    const char* expected;
  };
  const Case cases[] = {
      {"not installed", "", false, &server.uri(), "no revisado, la extensión amcheck no está instalada"},
      {"installed", "CREATE EXTENSION amcheck", false, &server.uri(),
       "índices en el servidor (amcheck: bt_index_check): sin daños"},
      {"complete", "", true, &server.uri(),
       "índices y tablas en el servidor (amcheck: bt_index_check con heapallindexed, verify_heapam): sin daños"},
      {"a role that may not call it", "", true, &asRole,
       "no revisado, este usuario no tiene permiso para usar amcheck"},
  };
  for (const Case& c : cases) {
    if (*c.sql) server.exec(c.sql);
    std::vector<std::string> args = {"verificar", *c.uri, "--desde", "2025-06-01", "--hasta", "2026-05-31"};
    if (c.complete) args.push_back("--completa");
    const auto r = f.run(args);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.out << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find("no encontró daños ni datos"), std::string::npos) << c.name << ": " << r.out;
  }
  server.exec("DROP OWNED BY " + role + "; DROP ROLE " + role);
}

TEST_F(ServerRecord, ADraftMadeOnAFileIsApprovedOnAServerAsOnTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* sql;       // run on both first
    const char* expected;  // in the output of both
  };
  const Case cases[] = {
      {"nothing changed since the draft: every fingerprint matches", {"aprobar", "DB"}, "", "aprobado"},
      {"a movement changed",
       {"aprobar", "DB"},
       "UPDATE MOVIMIENTOS SET VALOR = VALOR + 1 WHERE EMPLEADO = 'CASO3' AND CONCEPTO = 'SAL'",
       "CASO3"},
      {"a parameter changed blocks everyone",
       {"aprobar", "DB", "--solo", "E001"},
       "UPDATE PARAMETROS SET VALOR = '31' WHERE CLAVE = 'RteTopDias'",
       "E001"},
      {"a work variable changed",
       {"aprobar", "DB", "--excepto", "E001"},
       "UPDATE VARIABLES SET VALOR = VALOR + 1",
       "E005"},
      {"some only", {"aprobar", "DB", "2", "--solo", "E001, CASO4"}, "", "aprobado"},
      {"a code not in the run", {"aprobar", "DB", "--solo", "NADIE"}, "", "NADIE"},
      {"not a draft", {"aprobar", "DB", "1"}, "", "no es un borrador"},
      {"discarded", {"descartar", "DB"}, "", "descart"},
  };
  for (const Case& c : cases) {
    const fixture::ScratchServerDatabase server;
    const std::string file = std::string("caso.db");
    std::filesystem::copy_file(f_ / "nomina.db", f_ / file, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(f_.run({"init", server.uri()}).status, 0);
    ASSERT_EQ(f_.run({"copiar", file, server.uri()}).status, 0) << c.name;
    if (*c.sql) {
      apptest::Db(f_ / file).exec(c.sql);
      server.exec(c.sql);
    }
    const auto [onFile, onServer] = onBoth(c.command, file, server.uri());
    EXPECT_EQ(onServer, onFile) << c.name;
    EXPECT_NE(onFile.find(c.expected), std::string::npos) << c.name << ": " << onFile;
    // The approval's time aside, the same rows.
    apptest::Db(f_ / file).exec("UPDATE CORRIDAS SET APROBADA = '' WHERE APROBADA <> ''");
    server.exec("UPDATE corridas SET aprobada = '' WHERE aprobada <> ''");
    for (const std::string t : {"EMP", "EMV", "CORRIDAS"})
      EXPECT_EQ(sortedUnlessOrdered(serverRows(server.uri(), t), t), sortedUnlessOrdered(fileRows(f_ / file, t), t))
          << c.name << ": " << t;
    const auto [historyOfFile, historyOfServer] = onBoth({"historial", "DB", "--empleado", "E001"}, file, server.uri());
    EXPECT_EQ(historyOfServer, historyOfFile) << c.name;
  }
}

TEST_F(ServerRecord, AnApprovalWaitsForTheRunLockThenNamesWhoHoldsIt) {
  // Another session holds the run lock, as a run does for its session.
  PGconn* run = PQconnectdb((uri() + "&application_name=retefuente%20run%3A%20ana").c_str());
  ASSERT_EQ(PQstatus(run), CONNECTION_OK) << PQerrorMessage(run);
  PQclear(PQexec(run, "SELECT pg_advisory_lock(1381254705, 1)"));
  ::setenv("RETEFUENTE_ESPERA", "1", 1);
  for (const char* command : {"aprobar", "descartar"}) {
    const auto r = f_.run({command, uri()});
    EXPECT_EQ(r.status, 2) << command << ": " << r.out << r.err;
    EXPECT_NE(r.err.find("en curso sobre " + platform::databaseDisplayName(uri()) +
                         " (la sesión \"retefuente run: ana\"; se esperó 1 s"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(server_->value("SELECT estado FROM corridas WHERE numero = 2"), "borrador");
  EXPECT_EQ(server_->value("SELECT count(*) FROM corridas WHERE aprobada <> ''"), "0");
  PQfinish(run);  // its lock goes with it
  const auto r = f_.run({"aprobar", uri()});
  ::unsetenv("RETEFUENTE_ESPERA");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(server_->value("SELECT estado FROM corridas WHERE numero = 2"), "aprobada");
}

TEST(Server, ARunOfACompanyWithNothingToComputeRefusesWritingNothing) {
  SKIP_WITHOUT_SERVER();
  const fixture::ScratchServerDatabase server;
  Folder f;
  ASSERT_EQ(f.run({"init", server.uri()}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"run", server.uri(), "--desde", "2025-06-01", "--hasta", "2026-05-31"},
      {"run", server.uri(), "--desde", "2025-06-01", "--hasta", "2026-05-31", "--borrador"},
  };
  for (const auto& c : commands) {
    const auto r = f.run(c);
    EXPECT_EQ(r.status, 2) << c[0];
    EXPECT_NE(r.err.find("retefuente run: " + platform::databaseDisplayName(server.uri()) +
                         ": la tabla CPT no tiene ningún concepto"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(server.value("SELECT (SELECT count(*) FROM emp) + (SELECT count(*) FROM corridas) + "
                         "(SELECT count(*) FROM rru)"),
            "0");
}

TEST(Server, AMessageNamesTheServerWithoutItsPassword) {
  SKIP_WITHOUT_SERVER();
  Folder f;
  const auto r = f.run({"import", "postgresql://ana:secreto@127.0.0.1:1/nomina", "EMP", "emp.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("postgresql://127.0.0.1:1/nomina"), std::string::npos) << r.err;
  EXPECT_EQ((r.out + r.err).find("secreto"), std::string::npos) << r.err;
}

}  // namespace
