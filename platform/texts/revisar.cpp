/*
 * Words what recorded payroll runs did, in Spanish: the summary of a run, one employee's figures,
 * the history table, the headings of the workbook, and the approval or discarding of a draft. The
 * functions format counts and texts handed to them; they neither query the database nor check that
 * the counts add up, which is up to the caller. Apart from the help pages, the texts carry no
 * final line end. Column names become readable labels through labelOf, and the history heading and
 * its lines share fixed column widths that must change together.
 */
#include "platform/texts/revisar.h"

namespace texts {
namespace {

std::string s(std::string_view v) { return std::string(v); }
// Takes int64_t, which is why the size_t counts below are cast before they are passed.
std::string n(int64_t v) { return std::to_string(v); }

// A label of a table of (name, label) by its name; the name itself when the
// table has none.
struct Label {
  // The views do not own their text, so a table must be filled from string literals or other
  // storage that outlives it.
  std::string_view name, label;
};
// N is deduced from the array, so a label can be added to a table without keeping a count beside
// it. The search is linear and exact, including case, and the first match wins.
template <size_t N>
std::string labelOf(const Label (&labels)[N], std::string_view name) {
  for (const Label& l : labels)
    if (l.name == name) return s(l.label);
  // A column that has no label yet still shows up under its own name instead of as a blank.
  return s(name);
}

}  // namespace

// An empty `desde` or `hasta` reads "sin fecha", and each is tested by itself, so a period may be
// open at one end. The other texts are used as given.
std::string summaryTitle(int64_t run, std::string_view kind, std::string_view state, std::string_view start,
                         std::string_view desde, std::string_view hasta, std::string_view concepto) {
  return "Corrida " + n(run) + " (" + s(kind) + ", " + s(state) + ") del " + s(start) + ", período " +
         (desde.empty() ? s("sin fecha") : s(desde)) + " a " + (hasta.empty() ? s("sin fecha") : s(hasta)) +
         ", concepto " + s(concepto);
}

// The three counts outside the selection are worded as separate groups, so an employee should be
// counted under one reason.
std::string summarySelection(int64_t selected, int64_t outByState, int64_t outByFlag, int64_t outByFilter) {
  return "  Seleccionados: " + n(selected) + ". Fuera de la selección: " + n(outByState) + " no activos, " +
         n(outByFlag) + " marcados para no liquidar, " + n(outByFilter) + " por el filtro";
}

// `updated` is a part of `posted`, not an addition to it: 10 posted and 8 updated read
// "Liquidados: 10 (8 con su registro actualizado)".
std::string summaryOutcomes(int64_t posted, int64_t updated, int64_t leftOut, int64_t notCalculated) {
  return "  Liquidados: " + n(posted) + " (" + n(updated) + " con su registro actualizado). Excluidos: " + n(leftOut) +
         ". No calculados: " + n(notCalculated);
}

// For a run that was cut short: these employees were selected but have neither a result nor a
// reason, so they belong to none of the counts in summaryOutcomes.
std::string summaryWithoutResult(int64_t employees) {
  return "  Sin resultado: " + n(employees) +
         " (la corrida se cortó antes de llegar a ellos; su registro en EMP y EMV quedó como estaba)";
}

// Goes under one of the three headings below. The count is right-aligned in 7 places so the
// reasons line up: 42 gets five spaces before it. A count of more digits is shown whole and pushes
// its reason to the right.
std::string summaryReason(int64_t count, std::string_view reasonText) {
  std::string c = n(count);
  if (c.size() < 7) c.insert(0, 7 - c.size(), ' ');
  return "  " + c + "  " + s(reasonText);
}

std::string summaryLeftOutHeading() { return "  Excluidos, por motivo:"; }
std::string summaryNotCalculatedHeading() { return "  No calculados, por motivo:"; }
// These employees are among the posted ones; the heading explains why fewer records were updated
// than were calculated.
std::string summaryNotUpdatedHeading() { return "  Liquidados sin actualizar su registro:"; }

// The first three counts split the employees by the direction of the percentage. The change of
// procedure is a separate question, so the same employee can be in that count too.
std::string summaryChanges(int64_t up, int64_t down, int64_t same, int64_t procedureChanges) {
  return "  Porcentajes: " + n(up) + " suben, " + n(down) + " bajan, " + n(same) + " no cambian; " +
         n(procedureChanges) + " cambian de procedimiento";
}

std::string summaryLargestHeading() { return "  Los cambios de porcentaje más grandes:"; }

// Percentages and procedures arrive as finished text, so their decimals and separators are the
// caller's choice.
std::string summaryLargest(std::string_view code, std::string_view name, std::string_view before,
                           std::string_view after, std::string_view procBefore, std::string_view procAfter) {
  return "    " + s(code) + "  " + s(name) + ": " + s(before) + " -> " + s(after) + " (procedimiento " + s(procBefore) +
         " -> " + s(procAfter) + ")";
}

// An approval without a recorded user shows "(sin usuario)", so the sentence keeps its form.
std::string summaryApproved(std::string_view by, std::string_view at, int64_t applied) {
  return "  Aprobada por " + (by.empty() ? s("(sin usuario)") : s(by)) + " el " + s(at) + ": " + n(applied) +
         " empleados aplicados";
}

// Files are listed in the order given: a.pdf and b.txt give "  Salidas: a.pdf, b.txt". An empty
// list leaves the bare heading.
std::string runEndOutputs(const std::vector<std::string>& files) {
  std::string out = "  Salidas:";
  for (size_t i = 0; i < files.size(); ++i) out += (i ? ", " : " ") + files[i];
  return out;
}

// Suggests complete commands with the database and the run number filled in, ready to copy. The
// number is spelled out because the commands otherwise take the latest run or draft, which may be
// another one by then.
std::string runEndNextStep(std::string_view database, int64_t run, bool draft) {
  // A draft needs two steps, review and approval. Its workbook name carries the run number
  // (corrida12.xlsx for run 12), so the workbooks of two drafts do not share a name.
  if (draft)
    return "  Es un borrador: EMP y EMV no cambiaron. Revíselo con: retefuente revisar " + s(database) + " " + n(run) +
           " --xlsx corrida" + n(run) + ".xlsx; aplíquelo con: retefuente aprobar " + s(database) + " " + n(run);
  return "  Detalle: retefuente revisar " + s(database) + " " + n(run);
}

std::string employeeTitle(std::string_view code, std::string_view name, int64_t run) {
  return "Empleado " + s(code) + " " + s(name) + ", corrida " + n(run);
}

// The reason is shown in brackets whatever the result; the detail and its colon appear just when
// there is a detail.
std::string employeeOutcome(std::string_view result, std::string_view reasonText, std::string_view detail) {
  std::string out = "  Resultado: " + s(result) + " (" + s(reasonText) + ")";
  if (!detail.empty()) out += ": " + s(detail);
  return out;
}

// Pads indent, label and colon to 40 bytes before the value, so the values form a column: "Huella"
// takes 2 + 6 + 1 = 9 bytes and gets 31 spaces.
std::string employeeLine(std::string_view label, std::string_view value) {
  std::string l = "  " + s(label) + ":";
  if (l.size() < 40) l.append(40 - l.size(), ' ');
  return l + s(value);
}

std::string employeeTraceHeading(size_t lines) {
  return "  Traza del empleado en la corrida (" + n(static_cast<int64_t>(lines)) + " líneas):";
}

std::string employeeNotInRun(std::string_view code, int64_t run) {
  return "el empleado " + s(code) + " no está en la selección de la corrida " + n(run);
}

// The keys are column names, so renaming a column means changing its key here; otherwise the user
// sees the raw name. The table is static constexpr and is not rebuilt on each call.
std::string figureLabel(std::string_view column) {
  static constexpr Label kLabels[] = {
      {"PORC_ANTERIOR", "Porcentaje anterior"},
      {"PORC_NUEVO", "Porcentaje nuevo"},
      {"PORC_REPORTE", "Porcentaje del reporte"},
      {"PROC_ANTERIOR", "Procedimiento anterior"},
      {"PROC_NUEVO", "Procedimiento nuevo"},
      {"ACTUALIZA", "Actualiza su registro"},
      {"DIAS", "Días laborados"},
      {"INGRESO", "Ingresos del período"},
      {"SALARIO", "Salario mensual"},
      {"DED_OBL_PERIODO", "Deducciones obligatorias del período"},
      {"DED_OBLIGATORIAS", "Deducciones obligatorias mensuales"},
      {"EXENTO", "Renta exenta mensual"},
      {"DEDUCIBLE", "Deducibles de variables"},
      {"SALUD_PERIODO", "Salud del período"},
      {"DED_SALUD", "Deducible de salud"},
      {"BASE_UVT", "Base mensual en UVT"},
      {"DIVISOR", "Divisor en meses"},
      {"DIVISOR_SALUD", "Divisor de salud"},
      {"VARIABLE", "Variable del empleado"},
      {"VARIABLE_ANTERIOR", "Valor anterior de la variable"},
      {"VARIABLE_NUEVA", "Valor nuevo de la variable"},
      {"HUELLA", "Huella"},
  };
  return labelOf(kLabels, column);
}

// The columns are 9, 21, 10, 12, 14, 10, 4, 7 and 8 characters wide, the last one free;
// historyLine uses the same widths.
std::string historyHeading() {
  return "Corrida  Fecha                Clase     Estado      Empleado      % anterior -> nuevo  Proc.   Resultado";
}

std::string historyLine(int64_t run, std::string_view start, std::string_view kind, std::string_view state,
                        std::string_view code, std::string_view before, std::string_view after,
                        std::string_view procBefore, std::string_view procAfter, std::string_view outcome) {
  // Fills on the right up to w, for columns aligned to the left. A longer text is not cut, so it
  // moves the rest of its line instead of losing characters.
  auto pad = [](std::string t, size_t w) {
    if (t.size() < w) t.append(w - t.size(), ' ');
    return t;
  };
  // Fills on the left, which aligns numbers by their last digit.
  auto left = [](std::string t, size_t w) {
    if (t.size() < w) t.insert(0, w - t.size(), ' ');
    return t;
  };
  // Calling left first and pad second gives a right-aligned value followed by a gap: run 12
  // becomes five spaces, "12" and two spaces, 9 in total. Likewise "8,43" fills 6 places and then
  // 7. The procedures are joined before padding, so "1 -> 2" takes 6 of its 8 places.
  return pad(left(n(run), 7), 9) + pad(s(start), 21) + pad(s(kind), 10) + pad(s(state), 12) + pad(s(code), 14) +
         left(s(before), 10) + " -> " + pad(left(s(after), 6), 7) + pad(s(procBefore) + " -> " + s(procAfter), 8) +
         s(outcome);
}

// An empty code stands for a history asked for without an employee, so the message speaks of runs
// in general.
std::string historyEmpty(std::string_view code) {
  if (code.empty()) return "no hay corridas registradas";
  return "el empleado " + s(code) + " no está en ninguna corrida registrada";
}

std::string sheetResults() { return "Resultados"; }
std::string sheetLeftOut() { return "Excluidos"; }
std::string sheetRun() { return "Corrida"; }

// The order is that of the sheet's columns, so whoever writes a row must put its cells in this
// same order; a heading added in the middle shifts those after it.
const std::vector<std::string>& resultHeadings() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid.
  static const std::vector<std::string> h = {"Posición",
                                             "Empleado",
                                             "Nombre",
                                             "Resultado",
                                             "Motivo",
                                             "Porcentaje anterior",
                                             "Porcentaje nuevo",
                                             "Diferencia",
                                             "Porcentaje del reporte",
                                             "Procedimiento anterior",
                                             "Procedimiento nuevo",
                                             "Actualiza",
                                             "Días laborados",
                                             "Fecha de ingreso",
                                             "Ingresos del período",
                                             "Salario mensual",
                                             "Deducciones obligatorias del período",
                                             "Deducciones obligatorias mensuales",
                                             "Renta exenta mensual",
                                             "Deducibles de variables",
                                             "Salud del período",
                                             "Deducible de salud",
                                             "Base mensual en UVT",
                                             "Divisor en meses",
                                             "Divisor de salud",
                                             "Variable",
                                             "Valor anterior de la variable",
                                             "Valor nuevo de la variable",
                                             "Diferencia de la variable"};
  return h;
}

// The first five headings match those of resultHeadings, so an employee is identified in the same
// way on both sheets. The detail and the reason's code take the place of the figures.
const std::vector<std::string>& leftOutHeadings() {
  static const std::vector<std::string> h = {"Posición", "Empleado", "Nombre",           "Resultado",
                                             "Motivo",   "Detalle",  "Código del motivo"};
  return h;
}

std::string workbookWritten(std::string_view file, size_t rows) {
  return "Libro escrito: " + s(file) + " (" + n(static_cast<int64_t>(rows)) + " empleados)";
}

std::string workbookFailed(std::string_view file, std::string_view why) {
  return "no se pudo escribir el libro " + s(file) + ": " + s(why);
}

std::string workbookNotCreated() { return "libxlsxwriter no pudo crear el libro"; }

std::string yesNo(bool yes) { return yes ? "sí" : "no"; }

// An empty code leaves the employee out, for a write that belongs to no single one. The sentence
// promises that nothing was applied, so it may be used just when the whole transaction is undone.
std::string approvalWriteFailed(std::string_view code, std::string_view table, std::string_view why) {
  const std::string who = code.empty() ? std::string() : " del empleado " + s(code);
  return "no se aplicó nada: la escritura de " + s(table) + who + " falló (" + s(why) + ")";
}

// Works like figureLabel, for the data of the run itself. The two tables are separate, so a name
// is looked up in the one that fits its context.
std::string runLabel(std::string_view what) {
  static constexpr Label kLabels[] = {
      {"NUMERO", "Corrida"},
      {"CLASE", "Clase"},
      {"ESTADO", "Estado"},
      {"INICIO", "Inicio"},
      {"FIN", "Fin"},
      {"USUARIO", "Usuario"},
      {"VERSION", "Versión del programa"},
      {"DESDE", "Desde"},
      {"HASTA", "Hasta"},
      {"ANO", "Año"},
      {"MES", "Mes"},
      {"PERIODO", "Período"},
      {"CONCEPTO", "Concepto"},
      {"FILTRO", "Filtro"},
      {"DESTINO", "Destino"},
      {"SALIDA", "Salida"},
      {"LEY", "Ley (en blanco: la de 2014)"},
      {"SELECCIONADOS", "Seleccionados"},
      {"LIQUIDADOS", "Liquidados"},
      {"ACTUALIZADOS", "Con su registro actualizado"},
      {"EXCLUIDOS", "Excluidos"},
      {"NO_CALCULADOS", "No calculados"},
      {"FUERA_ESTADO", "Fuera de la selección: no activos"},
      {"FUERA_NO_LIQUIDAR", "Fuera de la selección: marcados para no liquidar"},
      {"FUERA_FILTRO", "Fuera de la selección: por el filtro"},
      {"SUBEN", "Porcentajes que suben"},
      {"BAJAN", "Porcentajes que bajan"},
      {"IGUALES", "Porcentajes que no cambian"},
      {"CAMBIAN_PROC", "Cambian de procedimiento"},
      {"APROBO", "Aprobada por"},
      {"APROBADA", "Aprobada el"},
  };
  return labelOf(kLabels, what);
}

// The bracket explains why an attempted run may be absent: one that ended before selecting
// employees leaves no record.
std::string noRuns(std::string_view database) {
  return "la base de datos de nómina " + s(database) +
         " no tiene corridas registradas (se registran desde que una corrida selecciona empleados)";
}

std::string noSuchRun(std::string_view database, int64_t run) {
  return "la base de datos de nómina " + s(database) + " no tiene la corrida " + n(run);
}

std::string noDraft(std::string_view database) {
  return "la base de datos de nómina " + s(database) +
         " no tiene ningún borrador por aprobar (haga uno con retefuente run BD ... --borrador)";
}

// Shows kind and state together because either can be the obstacle: a direct run was never a
// draft, and a draft already approved or discarded cannot be used again.
std::string notADraft(int64_t run, std::string_view kind, std::string_view state) {
  return "la corrida " + n(run) + " no es un borrador por aprobar: es " + s(kind) + " y está " + s(state) +
         " (un borrador se aprueba o se descarta una sola vez)";
}

// Names the employees whose data no longer match the draft and offers two ways out: a new draft,
// or approval of the rest with --excepto.
std::string approvalBlocked(int64_t run, const std::vector<std::string>& codes) {
  std::string list;
  // Lists at most 100 codes, to keep the message readable; the rest are counted on the next line.
  // With 130 codes, 100 are named and " y 30 más" follows.
  for (size_t i = 0; i < codes.size() && i < 100; ++i) list += (i ? ", " : "") + codes[i];
  if (codes.size() > 100) list += " y " + n(static_cast<int64_t>(codes.size() - 100)) + " más";
  // The total comes from codes.size(), so it stays exact when the list is shortened. The --excepto
  // example shows the first code, with ",..." when there are more, and the empty test keeps
  // codes[0] from being read when there is none.
  return "no se aplicó nada: los datos de " + n(static_cast<int64_t>(codes.size())) +
         " empleado(s) cambiaron después del borrador " + n(run) +
         " (su registro, sus movimientos, sus variables o "
         "los parámetros de la corrida): " +
         list + ". Haga un borrador nuevo, o apruebe los demás con --excepto " + (codes.empty() ? s("") : codes[0]) +
         (codes.size() > 1 ? ",..." : "");
}

// The two counts are kept apart because they go to different tables: employee records to EMP and
// employee variables to EMV.
std::string approvalDone(int64_t run, int64_t employees, int64_t variables) {
  return "Borrador " + n(run) + " aprobado: " + n(employees) + " registros de empleado y " + n(variables) +
         " variables de empleado escritos";
}

// Unlike approvalBlocked, this names the codes without a limit, so the user can correct each one.
std::string unknownCodes(int64_t run, const std::vector<std::string>& codes) {
  std::string list;
  for (size_t i = 0; i < codes.size(); ++i) list += (i ? ", " : "") + codes[i];
  return "estos empleados no están en la corrida " + n(run) + ": " + list;
}

std::string discarded(int64_t run) { return "Borrador " + n(run) + " descartado: no se aplicará"; }

// `command` is the subcommand the user typed, so the commands that take a run number can share
// this text. The rejected argument is quoted, which makes an empty one visible.
std::string badRunNumber(std::string_view command, std::string_view text) {
  return "retefuente " + s(command) + ": '" + s(text) + "' no es un número de corrida (un número entero positivo)";
}

// Describes behaviour and exit statuses that are carried out elsewhere, so a change to the
// command's options or statuses must be repeated here by hand.
std::string revisarHelp() {
  return "Uso: retefuente revisar BD [N] [--empleado CÓDIGO] [--xlsx ARCHIVO]\n"
         "\n"
         "Muestra lo que hizo la corrida N (por omisión la última) de la base de datos de nómina BD: cuántos\n"
         "empleados seleccionó y cuántos dejó fuera la selección (no activos, marcados para no liquidar, por el\n"
         "filtro), cuántos liquidó y actualizó, los excluidos y los no calculados con su motivo, cuántos\n"
         "porcentajes suben, bajan o no cambian, cuántos cambian de procedimiento y los cambios más grandes.\n"
         "\n"
         "  --empleado CÓDIGO  la línea de un empleado: su resultado y motivo, sus cifras y su traza\n"
         "  --xlsx ARCHIVO     escribe un libro de cálculo: una hoja de resultados (un empleado por fila, el\n"
         "                     porcentaje anterior y el nuevo con su diferencia, números como números), una de\n"
         "                     los empleados excluidos o no calculados con su motivo y una de la corrida\n"
         "\n"
         "Estado de salida: 0 hecho; 2 la base de datos, la corrida o la opción no se pueden usar; 3 el libro\n"
         "no se pudo escribir.\n";
}

std::string aprobarHelp() {
  return "Uso: retefuente aprobar BD [N] [--solo CÓDIGOS] [--excepto CÓDIGOS]\n"
         "\n"
         "Aplica el borrador N (por omisión el último por aprobar): escribe en EMP los porcentajes y\n"
         "procedimientos revisados y en EMV las variables de empleado, exactamente los del borrador, en una sola\n"
         "transacción: todos o ninguno. Antes compara la huella de cada empleado (su registro, sus movimientos,\n"
         "sus variables de trabajo, los parámetros del concepto, la UVT y la tabla de retención) con la base de\n"
         "datos de ahora; si la de alguno cambió no escribe nada, nombra a esos empleados y termina con estado 1:\n"
         "haga un borrador nuevo o apruebe los demás con --excepto. Registra quién aprobó y cuándo; un borrador\n"
         "se aprueba una sola vez.\n"
         "\n"
         "  --solo CÓDIGOS     aplica solo a estos empleados (códigos separados por comas)\n"
         "  --excepto CÓDIGOS  aplica a todos menos a estos\n"
         "\n"
         "Estado de salida: 0 aplicado; 1 no se aplicó nada porque los datos de algún empleado cambiaron; 2 la\n"
         "base de datos, el borrador o la opción no se pueden usar (no se escribió nada).\n";
}

std::string descartarHelp() {
  return "Uso: retefuente descartar BD [N]\n"
         "\n"
         "Descarta el borrador N (por omisión el último por aprobar): queda registrado como descartado y ya no\n"
         "se puede aprobar. No cambia EMP ni EMV.\n";
}

std::string historialHelp() {
  return "Uso: retefuente historial BD [--empleado CÓDIGO]\n"
         "\n"
         "Los resultados de cada corrida registrada, por empleado, de la más nueva a la más vieja: fecha, clase\n"
         "(directa o borrador), estado, porcentaje y procedimiento anterior y nuevo, resultado. El porcentaje\n"
         "que un empleado tenía antes de cualquier corrida queda en la primera.\n"
         "\n"
         "  --empleado CÓDIGO  solo los de ese empleado\n";
}

}  // namespace texts
