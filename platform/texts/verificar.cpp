/*
 * Words what verificar and the checks before a run report: check names, findings, report lines,
 * conclusions and help. Nothing is checked here; callers pass in the values and counts, and the
 * functions turn them into sentences without keeping state. A finding is a clause without a final
 * full stop, so that verifyFinding can mark it as blocking or as a notice and runMeaningless can
 * set it inside a refusal. Fragments such as verifyNoSuchFile are completed by verifyFileRefused.
 */
#include "platform/texts/verificar.h"

#include "host/day_number.h"
#include "platform/texts/parameter_faults.h"
#include "platform/texts/texts.h"

namespace texts {

namespace {

std::string s(std::string_view v) { return std::string(v); }
// Only 1 takes the singular; 0 takes the plural. The caller passes whole phrases because the verb
// changes with the noun: "1 empleado ingresó", "2 empleados ingresaron".
std::string plural(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + s(n == 1 ? one : many);
}

}  // namespace

std::string checkNameConcept() { return "concepto de la corrida (CPT)"; }
std::string checkNameParameters() { return "parámetros de la política (PARAMETROS)"; }
std::string checkNamePolicy() { return "política y tabla de retención (PRF, TIM, VSY)"; }
std::string checkNameUvt() { return "valor de la UVT del año (ESSO)"; }
std::string checkNameGroupings() { return "agrupaciones que nombran los parámetros (AGRUPACIONES)"; }
std::string checkNameEmployees() { return "empleados de la corrida (EMP)"; }
std::string checkNameMovements() { return "movimientos del periodo (MOVIMIENTOS)"; }

// The leading space lets this be appended straight to a list: "E1, E2" with 3 more becomes "E1, E2
// (y 3 más)".
std::string checkAndMore(size_t more) { return " (y " + std::to_string(more) + " más)"; }

std::string checkNoConcepts() {
  return "la tabla CPT no tiene ningún concepto, así que no hay política que calcular: cargue los conceptos de su "
         "empresa con retefuente import DB CPT CPT.csv (retefuente plantilla CARPETA escribe un CPT.csv de ejemplo)";
}
// `known` is pasted in as it comes, so it must already be a readable list of codes.
std::string checkUnknownConcept(std::string_view code, std::string_view known) {
  return "el concepto '" + s(code) + "' no está en la tabla CPT (están: " + s(known) +
         "): dé --concepto con uno de ellos, o agregue el concepto a CPT";
}
std::string checkConceptWithoutParameters(std::string_view code) {
  return "el concepto " + s(code) +
         " no tiene ningún parámetro en PARAMETROS, así que la corrida usaría los valores por omisión de todos (sin "
         "agrupaciones de deducciones ni topes): cargue sus parámetros con retefuente import DB PARAMETROS "
         "PARAMETROS.csv (docs/datos.md explica cada clave)";
}
// Two pieces of advice for a key the run ignores. For 'rtetopdias' with `like` "RteTopDias" the
// text gives the exact spelling to use; with `like` empty it can only suggest checking the
// spelling or deleting the row.
std::string checkUnknownKey(std::string_view code, std::string_view key, std::string_view like) {
  if (!like.empty())
    return "PARAMETROS, concepto " + s(code) + ": la clave '" + s(key) + "' no la lee la corrida, que distingue " +
           "mayúsculas: escríbala " + s(like);
  return "PARAMETROS, concepto " + s(code) + ": la clave '" + s(key) +
         "' no la lee la corrida: revise cómo está escrita (docs/datos.md lista las claves) o bórrela";
}
// Quotes the default, since a NULL has no text of its own to show and the reader needs to know
// which value takes its place.
std::string checkNullValue(std::string_view code, std::string_view key, std::string_view deflt) {
  return "PARAMETROS, concepto " + s(code) + ", clave " + s(key) + ": el valor es NULL, y la corrida lo lee como \"" +
         s(deflt) + "\", como si no estuviera: escriba el valor, o borre la fila";
}
// Shows three things together: the text as stored, the reason it was not accepted (worded by
// parameterFault from the fault and the limits), and `taken`, the number the run would use
// instead.
std::string checkNotOfKind(std::string_view code, std::string_view key, std::string_view text, host::NumberFault fault,
                           int64_t low, int64_t high, double taken) {
  return "PARAMETROS, concepto " + s(code) + ", clave " + s(key) + ": \"" + s(text) + "\", " +
         parameterFault(fault, low, high) + ", y la corrida usaría " + host::realText(taken) + ": corrija el valor";
}
// Shows both the whole text and the part that is kept. A width of 1 with "SI" and "S" gives: "SI"
// tiene más de 1 carácter, y la corrida lee solo "S".
std::string checkTextCut(std::string_view code, std::string_view key, std::string_view text, size_t width,
                         std::string_view kept) {
  return "PARAMETROS, concepto " + s(code) + ", clave " + s(key) + ": \"" + s(text) + "\" tiene más de " +
         std::to_string(width) + (width == 1 ? " carácter" : " caracteres") + ", y la corrida lee solo \"" + s(kept) +
         "\"";
}

std::string checkNoPolicy(bool classFromPolicy) {
  // The std::string in front is needed: the conditional yields a plain char pointer, and two char
  // pointers cannot be joined with +.
  return std::string("la tabla PRF no tiene fila, así que la corrida no conoce ") +
         (classFromPolicy ? "la clase de la tabla de retención ni los porcentajes de la política"
                          : "el tope de las deducciones obligatorias ni las variables de trabajo de salud y vivienda") +
         ": cargue PRF.csv con retefuente import DB PRF PRF.csv";
}
// Meant for more than one row: the wording is a fixed plural and advises leaving a single one. An
// empty PRF has its own text in checkNoPolicy.
std::string checkPolicyRows(size_t rows) {
  return "la tabla PRF tiene " + std::to_string(rows) +
         " filas y la corrida lee solo la primera: deje una (retefuente import DB PRF PRF.csv --reemplazar)";
}
// An empty class is kept apart from a class that TIM does not have, which checkNoTaxTable reports,
// because here the cure lies in PRF alone.
std::string checkNoClass() {
  return "PRF.Clase_TImp está vacío: escriba la clase de la tabla de retención de TIM que rige (2020 desde 2020)";
}
// An empty `classes` means that TIM has no table at all, so `clase` is not mentioned and the
// advice is to load the tables. Otherwise the reader is offered the classes that exist, to correct
// PRF.Clase_TImp.
std::string checkNoTaxTable(std::string_view clase, std::string_view classes) {
  if (classes.empty())
    return "la tabla TIM no tiene ninguna tabla de retención, así que todos los porcentajes saldrían 0: cree la base "
           "de datos con retefuente init, que las trae, o cargue tax_tables.csv de los datos de retefuente en TIM";
  return "la tabla TIM no tiene filas de la clase '" + s(clase) +
         "' que pide PRF.Clase_TImp, así que todos los porcentajes saldrían 0: escriba en PRF.Clase_TImp una de las "
         "clases que hay (" +
         s(classes) + "), o cargue esa tabla en TIM";
}
// Spells out the effect of the zeros, since a missing VSY row would otherwise show only as wrong
// amounts in the results.
std::string checkNoSystemValues() {
  return "la tabla VSY no tiene fila: los salarios mínimos y el tope de la base son 0 (los topes de los bonos de "
         "alimentación dejan la deducción en 0, y nadie tiene salario integral): cargue VSY.csv";
}
std::string checkSystemValuesRows(size_t rows) {
  return "la tabla VSY tiene " + std::to_string(rows) +
         " filas y la corrida lee solo la primera: deje una (retefuente import DB VSY VSY.csv --reemplazar)";
}
// The year appears twice, once in the sentence and once as the value to look for in the ANO
// column. An unknown year belongs to checkNoYear instead.
std::string checkNoUvt(std::string_view ano) {
  return "la tabla ESSO no tiene el valor de la UVT del año " + s(ano) + " (NOMBRE UVT, ANO " + s(ano) +
         "), así que la corrida no puede calcular a nadie: agréguelo con retefuente import DB ESSO ARCHIVO.csv "
         "--actualizar (columnas NOMBRE,ANO,VALOR; el valor lo fija cada año una resolución de la DIAN), o revise "
         "--ano y --hasta";
}
// Says that the UVT was not checked, so that a missing year is not taken for a good result.
std::string checkNoYear() {
  return "sin año (--ano, o el de --hasta): no se revisó el valor de la UVT; dé el periodo de la corrida";
}

// `code` is used only when `set` is true; for a default the text says that the concept does not
// give the key.
std::string checkNoGrouping(std::string_view code, std::string_view key, std::string_view grouping, bool set) {
  // The second branch is wrapped in std::string to match the first, which is already a string;
  // both then join with the rest.
  return "la agrupación '" + s(grouping) + "' que nombra " + s(key) +
         (set ? " en PARAMETROS (concepto " + s(code) + ")"
              : std::string(" (por omisión, pues el concepto no la da)")) +
         " no tiene ningún concepto en AGRUPACIONES, así que esa suma sería 0: agregue sus conceptos "
         "(AGRUPACION,CONCEPTO) o corrija el código";
}

// Names the option beside the limit, so the reader can see which setting stopped the selection.
std::string checkFilterTooSlow(int64_t seconds) {
  return "la selección de empleados pasó de " + std::to_string(seconds) + " segundos (--limite-filtro)";
}
// The filter is quoted exactly as given, because `why` may refer to a part of it.
std::string checkFilterRefused(std::string_view filter, std::string_view why) {
  return "la selección de empleados con --filtro '" + s(filter) + "' no se puede hacer: " + s(why) +
         "; corrija la condición";
}
// Both numbers are shown so the reader knows how much to shorten: length 14 and width 12 mean two
// characters too many. The other tables are named because the same code links their rows to EMP.
std::string checkCodeTooLong(std::string_view code, int64_t length, int64_t width) {
  return "EMP, empleado '" + s(code) + "': el código tiene " + std::to_string(length) +
         " caracteres y el registro guarda " + std::to_string(width) +
         ", así que la corrida lo salta: acórtelo (también en MOVIMIENTOS y VARIABLES)";
}
std::string checkNoEmployees(bool filtered) {
  // With `filtered` the text changes in two places, the condition and the advice, so that --filtro
  // is blamed only when one was given.
  return std::string(
             "ningún empleado de EMP entra en la corrida (activos: ESTADO en blanco e IND_P_LIQ distinto de 0") +
         (filtered ? ", y que cumplan --filtro" : "") + "): cargue EMP.csv o revise esas columnas" +
         (filtered ? " y el filtro" : "");
}
// `count` picks the wording while `list` is shown as it comes. The list may be cut short, so the
// number must be the full total and not the names shown.
std::string checkProcedure2WithoutPercentage(std::string_view list, size_t count) {
  return "EMP: " + plural(count, "empleado", "empleados") + " con procedimiento 2 sin porcentaje (PORC_RETENCION " +
         "vacío), que el informe muestra con porcentaje anterior 0: " + s(list) + "; si tenían uno, cárguelo";
}
// Worded as information, without advice: the hiring date changes the divisor but does not leave
// the employee out. That sets it apart from checkHiredAtEnd.
std::string checkHiredInWindow(std::string_view list, size_t count) {
  return "EMP: " + plural(count, "empleado ingresó", "empleados ingresaron") +
         " dentro del periodo, y su divisor se cuenta desde la fecha de ingreso: " + s(list);
}
// The verb and the pronoun both follow `count`: 1 gives "empleado ingresó" and "lo deja fuera", 2
// gives "empleados ingresaron" and "los deja fuera".
std::string checkHiredAtEnd(std::string_view list, size_t count, std::string_view hasta) {
  return "EMP: " + plural(count, "empleado ingresó", "empleados ingresaron") + " el " + s(hasta) +
         " (el fin del periodo) o después, y la corrida " + s(count == 1 ? "lo" : "los") + " deja fuera: " + s(list);
}
// `days` is the minimum itself, and the text says "menos de": with 30, an employee with exactly 30
// days does not belong in the list.
std::string checkBelowMinimumDays(std::string_view list, size_t count, int64_t days) {
  return "EMP: " + plural(count, "empleado tiene", "empleados tienen") + " menos de " + std::to_string(days) +
         " días de servicio al fin del periodo (RteTopDias), y la corrida " + s(count == 1 ? "lo" : "los") +
         " deja fuera: " + s(list);
}
// Names both checks that depend on the period, so that their absence from the report is explained.
std::string checkNoPeriod() {
  return "sin periodo (--desde y --hasta): no se revisaron los movimientos ni las fechas de ingreso; dé el periodo "
         "de la corrida";
}
// The dates are shown as passed in, so a mistyped period can be recognised before the table is
// blamed.
std::string checkNoMovements(std::string_view desde, std::string_view hasta) {
  return "la tabla MOVIMIENTOS no tiene movimientos entre el " + s(desde) + " y el " + s(hasta) +
         ": cargue la historia de la nómina del periodo (MOVIMIENTOS.csv) o revise --desde y --hasta";
}
// The count governs three places. One employee gives "no tiene", "lo" and "calcularlo"; several
// give "no tienen", "los" and "calcularlos". A change to the sentence must keep them in agreement.
std::string checkWithoutIncome(std::string_view list, size_t count, std::string_view grouping) {
  return "MOVIMIENTOS: " + plural(count, "empleado no tiene", "empleados no tienen") + " ingresos de la agrupación " +
         s(grouping) + " (RetSemBas) en el periodo, y la corrida " + s(count == 1 ? "lo" : "los") +
         " nombra \"Empleado sin acumulado\" sin " + s(count == 1 ? "calcularlo: " : "calcularlos: ") + s(list);
}

std::string verifyQuickCheck() { return "estructura del archivo (PRAGMA quick_check)"; }
std::string verifyIntegrityCheck() { return "estructura del archivo e índices (PRAGMA integrity_check)"; }
// 0 reads "sin daños" and 2 reads "2 daño(s)". The two leading spaces match verifyCheckLine, so
// file and data checks line up in the report.
std::string verifyDamageLine(std::string_view name, size_t damages) {
  return "  " + s(name) + ": " + (damages == 0 ? std::string("sin daños") : std::to_string(damages) + " daño(s)");
}
// Puts only a space between path and reason, so `why` must read on from the path as its subject:
// "retefuente verificar: empresa.db no existe".
std::string verifyFileRefused(std::string_view path, std::string_view why) {
  return commandPrefix("verificar") + s(path) + " " + s(why);
}
std::string verifyNoSuchFile() { return "no existe"; }
std::string verifyNotAFile() { return "no es un archivo de base de datos"; }
std::string verifyNotSqlite() { return "no es una base de datos SQLite"; }
// The detail follows a colon, so these two can serve as the `why` of verifyFileRefused just like
// the fixed reasons above.
std::string verifyCannotRead(std::string_view why) { return "no se puede leer: " + s(why); }
std::string verifyCannotOpen(std::string_view why) { return "no se puede abrir: " + s(why); }

std::string verifyTitle(std::string_view path) { return "retefuente verificar " + s(path); }
// Blocking problems come before notices, and a part whose count is 0 is left out. Counts 0 and 0
// give "bien", 0 and 2 give "2 avisos", and 1 and 2 give "1 problema que impide la corrida, 2
// avisos".
std::string verifyCheckLine(std::string_view name, size_t blocks, size_t notices) {
  std::string out = "  " + s(name) + ": ";
  if (blocks == 0 && notices == 0) return out + "bien";
  if (blocks > 0) out += plural(blocks, "problema que impide la corrida", "problemas que impiden la corrida");
  if (blocks > 0 && notices > 0) out += ", ";
  if (notices > 0) out += plural(notices, "aviso", "avisos");
  return out;
}
// The indent of four spaces puts a finding beneath its check line, which has two. The words
// "impide" and "aviso" are explained in the help and quoted by verifyBlocked, so they must change
// together.
std::string verifyFinding(bool blocks, std::string_view text) {
  return std::string(blocks ? "    impide: " : "    aviso: ") + s(text);
}
std::string verifyDamaged() {
  return "La base de datos está dañada: no haga más corridas sobre ella; restaure la última copia de seguridad, o "
         "pida que la reparen (por ejemplo con la orden .recover de sqlite3) sobre una copia.";
}
// Uses "impide" in quotes to point back at the marks set by verifyFinding.
std::string verifyBlocked(size_t blocks) {
  return "Hay " + plural(blocks, "problema que impide", "problemas que impiden") +
         " la corrida (los marcados \"impide\"): corríjalos y vuelva a revisar.";
}
// Notices do not alter the verdict; any number above 0 only adds the request to read them.
std::string verifyReady(size_t notices) {
  return std::string("La revisión no encontró daños ni datos que impidan la corrida.") +
         (notices > 0 ? " Lea los avisos." : "");
}
// Puts the check's name in brackets, so a read failure can be traced to the step that met it.
std::string verifyUnreadable(std::string_view check, std::string_view why) {
  return "no se puede leer (" + s(check) + "): " + s(why);
}

// Adds the full stop after `why` itself, which is why the check texts in this file end without
// one. The database is named again inside the suggested command, where "..." stands for dates the
// user must fill in.
std::string runMeaningless(std::string_view database, std::string_view why) {
  return commandPrefix("run") + s(database) + ": " + s(why) + ". Nada se calculó ni se escribió; retefuente " +
         "verificar " + s(database) + " --desde ... --hasta ... revisa todo lo que la corrida necesita";
}

// Spells out its own exit statuses, because here 1 covers both a damaged database and data that
// block a run, while notices alone leave 0. The order described, file first and data only if the
// file is undamaged, is a promise to the user, so a change in that order must be made here too.
std::string verificarHelp() {
  return "Uso: retefuente verificar BD [--completa] [opciones de la corrida]\n"
         "\n"
         "Revisa la base de datos de nómina BD sin escribir en ella, antes de una corrida, y nombra en una\n"
         "línea cada uno lo que encuentra: la tabla, la fila y qué hacer. Primero el archivo: la revisión de\n"
         "SQLite (PRAGMA quick_check: cada página, cada árbol y su orden) ve daños que una corrida no ve, y\n"
         "una base de datos dañada no se revisa más. Luego los datos, como los leería la corrida con las\n"
         "mismas opciones (--desde, --hasta, --ano, --concepto, --filtro, ...; las demás opciones de la\n"
         "corrida se aceptan y no cambian nada): el concepto y sus parámetros, cada valor leído como lo lee\n"
         "la corrida; la política (PRF), su tabla de retención (TIM) y los valores del sistema (VSY); el\n"
         "valor de la UVT del año; cada agrupación que nombra un parámetro; los empleados que entran en la\n"
         "corrida, los códigos más largos que el registro, el procedimiento 2 sin porcentaje, los ingresos\n"
         "dentro del periodo; los movimientos del periodo y los empleados sin ingresos. Lo marcado \"impide\"\n"
         "haría que la corrida no calculara o calculara mal; lo marcado \"aviso\" conviene saberlo.\n"
         "Hágala después de cargar o cambiar datos, después de una caída de la máquina o del disco, y antes\n"
         "de una corrida importante.\n"
         "\n"
         "  --completa   además compara cada índice con su tabla (PRAGMA integrity_check): ve\n"
         "               también un byte cambiado en un índice, y tarda unas cinco veces más\n"
         "\n"
         "Ejemplo, antes del cálculo de junio de 2026:\n"
         "  retefuente verificar empresa.db --desde 2025-06-01 --hasta 2026-05-31\n"
         "\n"
         "Estado de salida:\n"
         "  0  ni daños ni datos que impidan la corrida (puede haber avisos)\n"
         "  1  la base de datos tiene daños, o datos que impiden la corrida (nombrados en la salida)\n"
         "  2  el archivo no se puede usar (no existe, no es una base de datos o no se puede leer), o una\n"
         "     opción es mala\n";
}

}  // namespace texts
