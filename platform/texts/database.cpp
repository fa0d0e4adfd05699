/*
 * Turns the failures and bad data met while working on the payroll database into Spanish sentences
 * for the user. Small private helpers supply the pieces that recur: the name of the database,
 * SQLite's own text in parentheses and the hint to create a database. Some public functions return
 * only a phrase, such as a place or a forbidden operation, which the caller passes on to another
 * function that completes the sentence. Nothing is stored or checked here, so whatever a sentence
 * promises, such as a value read as 0, must be made true by the caller.
 */
#include "platform/texts/database.h"

#include "platform/texts/texts.h"

namespace texts {

namespace {

// Starts with its own space and parenthesis, so it can be appended straight after a sentence. BD
// is a placeholder in the command's usage, not the path at hand.
const char* const kCreateOne = " (cree una con retefuente init BD)";

// Begins in lower case with the article, so it fits both at the start of a message and after a
// preposition, as in "para abrir la base de datos de nómina n.db".
std::string payrollDatabase(std::string_view path) { return "la base de datos de nómina " + std::string(path); }
// Brings its leading space, so callers append it without one. The parentheses appear even when
// `text` is empty.
std::string sqlite(std::string_view text) { return " (SQLite: " + std::string(text) + ")"; }
// Makes an owned copy, because a std::string_view cannot be joined to a string with + in the C++
// standards before C++26. It also gives an expression a std::string on its left, without which two
// literals could not be added.
std::string s(std::string_view v) { return std::string(v); }

}  // namespace

std::string dbMissing(std::string_view path) { return payrollDatabase(path) + " no existe" + kCreateOne; }

std::string dbIsFolder(std::string_view path) {
  return s(path) + " es una carpeta, no una base de datos de nómina" + kCreateOne;
}

// The wording is fixed in the plural, so it fits from two names up. It also tells the user that
// nothing was written, so it belongs before the first write.
std::string dbHardLinks(std::string_view path, uint64_t names) {
  return payrollDatabase(path) + " tiene " + std::to_string(names) +
         " nombres (enlaces duros) en el disco: SQLite no puede mantener consistente un archivo así, porque "
         "guarda su registro de escritura (-wal) al lado de cada nombre, y dos corridas por dos nombres lo "
         "dañarían. Deje un solo nombre (borre los enlaces que sobran) o trabaje sobre una copia; no se "
         "escribió nada";
}

std::string dbNotSqlite(std::string_view path) { return s(path) + " no es una base de datos SQLite" + kCreateOne; }

// `quota` changes only the opening words: true blames the user's disk quota, false the disk
// itself. The ending states that the database was not modified, which limits this text to failures
// while opening.
std::string dbDiskFull(std::string_view path, bool quota, std::string_view sqliteText) {
  return std::string(quota ? "se agotó la cuota de disco" : "no queda espacio en el disco") + " para abrir " +
         payrollDatabase(path) + sqlite(sqliteText) + "; libere espacio y vuelva a intentarlo: la base no se modificó";
}

std::string dbCannotRead(std::string_view path, std::string_view sqliteText) {
  return payrollDatabase(path) + " no se puede leer" + sqlite(sqliteText);
}

// Here `why` follows a colon without the SQLite label, so the reason may come from elsewhere, such
// as the operating system.
std::string dbCannotOpen(std::string_view path, std::string_view why) {
  return payrollDatabase(path) + " no se puede abrir: " + s(why);
}

std::string dbReadOnly(std::string_view path) {
  return payrollDatabase(path) + " es de solo lectura, y el cálculo escribe en ella sus resultados";
}

// The statement is quoted whole after "en:", following SQLite's text, so the message shows both
// what failed and where.
std::string dbCannotUse(std::string_view path, std::string_view sqliteText, std::string_view sql) {
  return payrollDatabase(path) + " no se puede usar" + sqlite(sqliteText) + " (en: " + s(sql) + ")";
}

std::string dbMovementsCannotUse(std::string_view sqliteText) {
  return "la base de datos de nómina no se puede usar" + sqlite(sqliteText) + " (al leer MOVIMIENTOS)";
}

// runTablesNotCreated in corridas.cpp spells these same words itself; a change of wording has to
// be made in both places.
std::string dbInMemory() { return "(en memoria)"; }

std::string dbNotChanged(std::string_view file, std::string_view sqliteText) {
  return payrollDatabase(file) + " no se pudo modificar" + sqlite(sqliteText);
}

std::string dbTablesNotCreated(std::string_view file, std::string_view sqliteText) {
  return "no se pudieron crear las tablas de la nómina en " + s(file) + sqlite(sqliteText);
}

std::string dbNotPayroll(std::string_view path, std::string_view sqliteText) {
  return s(path) + " no es una base de datos de nómina" + sqlite(sqliteText) + kCreateOne;
}

std::string dbNoTable(std::string_view path, std::string_view table) {
  return payrollDatabase(path) + " no tiene la tabla " + s(table) + kCreateOne;
}

std::string dbNoColumn(std::string_view path, std::string_view column, std::string_view table) {
  return payrollDatabase(path) + " no tiene la columna " + s(column) + " en la tabla " + s(table) + kCreateOne;
}

// The path of the log appears twice: first as the cause, then together with `shm` as the two files
// to remove. The warning about opening the database first matters because SQLite recovers a log it
// finds beside a database by copying its pages into it.
std::string dbForeignLog(std::string_view path, std::string_view wal, std::string_view shm) {
  return payrollDatabase(path) + " no se abrió: el registro de escritura " + s(wal) +
         " que está a su lado es de otra base de datos (con él, el archivo no es una base de datos de nómina; sin "
         "él, sí lo es). La base no se modificó. Quite " +
         s(wal) + " y " + s(shm) +
         " antes de abrirla con cualquier programa: el primero que la abra copiaría ese registro en ella";
}

std::string dbNoConnection() { return "no hay ninguna base de datos abierta"; }

// `file` is the lock and `path` the database it guards; both are views, so swapping them compiles
// and yields a wrong message.
std::string lockNotTaken(std::string_view file, std::string_view path, std::string_view why) {
  return "no se pudo tomar el candado de corrida " + s(file) + " de " + payrollDatabase(path) + ": " + s(why);
}

std::string anotherRun(std::string_view path, std::string_view holder, std::string_view file,
                       std::chrono::milliseconds waited) {
  // With holder "4321" the parenthesis opens "(el proceso 4321 tiene ..."; with an empty holder it
  // opens "(tiene ...", so no blank process number is shown. Both branches are std::string because
  // the conditional needs one common type.
  return "otra corrida de retefuente está en curso sobre " + s(path) + " (" +
         (holder.empty() ? std::string("tiene ") : "el proceso " + s(holder) + " tiene ") + s(file) + "; se esperó " +
         duration(waited) + "); intente de nuevo cuando termine";
}

// Names the setting RETEFUENTE_ESPERA literally, so that the user knows what to change for a
// longer wait; renaming the setting means editing this text too.
std::string writerHoldsTheDatabase(std::string_view path, std::chrono::milliseconds waited) {
  return "otro proceso tiene abierta una transacción de escritura en " + payrollDatabase(path) +
         " y no la terminó en " + duration(waited) + " de espera (RETEFUENTE_ESPERA); intente de nuevo cuando termine";
}

std::string recordNotFound() { return "Registro no encontrado"; }
std::string recordNotAvailable() { return "Registro no disponible"; }
std::string percentageNotFinite() { return "PORC_RETENCION no es un número finito"; }
std::string percentageTooLarge() { return "PORC_RETENCION tiene más de 15 cifras"; }
std::string noEmployeeColumn() { return "la consulta de empleados no tiene la columna EMPLEADO"; }

// The option is quoted as the user types it and has to follow any renaming. `limit` is the time
// allowed, not the time measured.
std::string selectionStopped(std::chrono::milliseconds limit) {
  return "consulta detenida: la selección de empleados no terminó en su límite de tiempo de " + duration(limit) +
         " (--limite-filtro SEGUNDOS)";
}

// The sentence says the length is above the limit, so it fits only when `length` is greater than
// `limit`: 4100 against 4000 reads "tiene 4100 caracteres, más de los 4000 permitidos".
std::string queryTooLong(size_t length, size_t limit) {
  return "consulta rechazada: el texto tiene " + std::to_string(length) + " caracteres, más de los " +
         std::to_string(limit) + " permitidos";
}

std::string queryNulCharacter() { return "consulta rechazada: el texto contiene un carácter nulo"; }

// `asked` must be a noun phrase that can follow "la consulta pide", which is the form the asked...
// functions return. askedOn("UPDATE", "EMP") ends the sentence with "UPDATE en EMP".
std::string queryNotOnlyReading(std::string_view asked) {
  return "consulta rechazada: solo se permite leer (SELECT), y la consulta pide " + s(asked);
}

std::string queryEmpty() { return "consulta rechazada: el texto no tiene ninguna consulta"; }
std::string queryMoreThanOne() {
  return "consulta rechazada: solo se permite una consulta, y el texto tiene más de una";
}
std::string queryNotReadOnly() { return "consulta rechazada: solo se permite leer (SELECT)"; }
// Gives the short form of a refusal, without the "consulta rechazada" prefix of the full sentences
// above. The switch has no default, so compilers that check enum switches can point out a new
// enumerator left without a text.
std::string queryDriverText(QueryRefusal why) {
  switch (why) {
    case QueryRefusal::TooLong:
      return "texto demasiado largo";
    case QueryRefusal::NulByte:
      return "el texto SQL tiene un byte nulo";
    case QueryRefusal::NotAuthorized:
      return "no autorizado";
    case QueryRefusal::Empty:
      return "consulta vacía";
    case QueryRefusal::MoreThanOne:
      return "más de una sentencia";
    case QueryRefusal::NotReadOnly:
      return "la sentencia no es de solo lectura";
    case QueryRefusal::NoEmployeeColumn:
      return "no hay columna EMPLEADO en el resultado";
  }
  // Reached only by a value outside the listed enumerators; it gives an empty string and keeps the
  // function from ending without a return.
  return {};
}

std::string askedTransaction() { return "una transacción"; }
std::string askedSomethingElse() { return "una operación que no es de lectura"; }
std::string askedNothingAllowed() { return "algo no permitido"; }
std::string askedOtherDatabase(std::string_view database) { return "leer de la base " + s(database); }
std::string askedFunction(std::string_view name) { return "la función " + s(name); }

// Differs from askedFunction by its closing clause, which tells the user that table-describing
// functions of this kind are a separate case.
std::string askedPragmaFunction(std::string_view name) {
  return "la función " + s(name) + ", que no solo describe las tablas";
}

std::string askedProgramFunction(std::string_view name) { return "la función " + s(name) + ", que es del programa"; }

std::string askedOn(std::string_view operation, std::string_view table) { return s(operation) + " en " + s(table); }

// An empty key drops " de " along with it: ("EMV", "123") gives "EMV de 123", and ("EMV", "")
// gives just "EMV".
std::string rowsOf(std::string_view table, std::string_view key) {
  return key.empty() ? s(table) : s(table) + " de " + s(key);
}

// Joins table and column first and hands the result to rowsOf as if it were a table name, so the
// rule for an empty key is shared. The joined temporary lives until the call has returned its own
// string, so the view passed to rowsOf stays valid.
std::string valueOf(std::string_view table, std::string_view column, std::string_view key) {
  return rowsOf(s(table) + "." + s(column), key);
}

std::string conceptParameters(std::string_view code) { return "PARAMETROS del concepto " + s(code); }
std::string taxTableClass(std::string_view clase) { return "TIM de la clase " + s(clase); }

std::string taxTableRow(std::string_view clase, size_t row) {
  return "la clase " + s(clase) + ", fila " + std::to_string(row);
}

std::string workVariable(std::string_view employee, unsigned number) {
  return s(employee) + " número " + std::to_string(number);
}

std::string duplicateCodesRead() { return "EMP (los códigos de empleado que están en más de una fila)"; }

// `place` opens the sentence, so it takes a phrase such as the one valueOf builds: "EMP.X de 123
// tiene abc, que no es un número: se lee como 0". The closing words describe the substitute the
// reader uses; if that changes, this text must change with it.
std::string badNumber(std::string_view place, std::string_view value) {
  return s(place) + " tiene " + s(value) + ", que no es un número: se lee como 0";
}

// Unlike its neighbours it does not quote the value, only the place where it was found.
std::string notFiniteNumber(std::string_view place) {
  return s(place) + " tiene un número que no es finito: se lee como 0";
}

std::string tooLargeNumber(std::string_view place, std::string_view value) {
  return s(place) + " tiene " + s(value) + ", que pasa de las 15 cifras de los valores de la nómina: se lee como 0";
}

// An empty date and an unreadable one (badDate) have separate texts, though both end as no date;
// here the stored equivalent, day 0, is named as well.
std::string emptyDate(std::string_view place) { return s(place) + " está vacío: sin fecha (día 0)"; }

std::string badDate(std::string_view place, std::string_view text) {
  return s(place) + " no es una fecha (" + s(text) + "): se lee como sin fecha";
}

std::string badByte(std::string_view place, std::string_view text) {
  return s(place) + " es " + s(text) + ", que no es un número de 0 a 255: se lee como 0";
}

// Noun and verb change together: 1 gives "1 movimiento sin FECHA válida queda", while 3 gives "3
// movimientos sin FECHA válida quedan". A count of 0 would take the plural.
std::string undatedMovements(std::string_view employee, int64_t count) {
  return "MOVIMIENTOS de " + s(employee) + ": " + std::to_string(count) +
         (count == 1 ? " movimiento sin FECHA válida queda" : " movimientos sin FECHA válida quedan") +
         " fuera de toda suma";
}

// One line covers all the bad values of a column for one employee, with a single example at the
// end. For a count of 4 it closes with "(el primero: ...)"; for 1 the label is left out, since the
// value shown is the only one. The parentheses round each conditional are needed because + binds
// tighter than ?:.
std::string badMovementValues(std::string_view column, std::string_view employee, int64_t count,
                              std::string_view first) {
  return "MOVIMIENTOS." + s(column) + " de " + s(employee) + ": " + std::to_string(count) +
         (count == 1 ? " valor que no es un número, no es finito o pasa de las 15 cifras de la nómina se lee"
                     : " valores que no son números, no son finitos o pasan de las 15 cifras de la nómina se leen") +
         " como 0 (" + (count == 1 ? "" : "el primero: ") + s(first) + ")";
}

std::string groupingSumTooLarge(std::string_view grouping, std::string_view employee) {
  return "la suma de la agrupación " + s(grouping) + " de " + s(employee) + " es demasiado grande: se lee como 0";
}

std::string yearlyValueUnread(std::string_view key) {
  return "sin el valor " + s(key) + " de ESSO el cálculo termina como cuando el año no lo tiene";
}

// 255 is the largest value a byte holds, and the message says that a position past it is read as
// 255 rather than starting again from 0.
std::string taxTableTooLong(std::string_view clase) {
  return "la clase " + s(clase) + " de TIM tiene más de 255 filas: la posición se lee como 255";
}

std::string employeeCodesNull(int64_t rows) {
  return "EMP.EMPLEADO es NULL en " + std::to_string(rows) +
         (rows == 1 ? " fila seleccionada" : " filas seleccionadas") + ": una fila sin código de empleado se salta";
}

// The wording is plural throughout, so `rows` is expected to be 2 or more; the singular would make
// no sense for a repeated code.
std::string employeeCodeRepeated(std::string_view code, int64_t rows) {
  return "EMP.EMPLEADO '" + s(code) + "' está en " + std::to_string(rows) +
         " filas de EMP (la tabla no tiene su clave): ese empleado no se calcula, porque no se sabe cuál "
         "de las filas es la suya; deje una sola fila con ese código";
}

// The width comes from the caller, whereas reasonText in corridas.cpp has 20 written into its text
// for "codigo_largo"; a new width has to be carried over there by hand.
std::string employeeCodeTooLong(std::string_view code, size_t width) {
  return "EMP.EMPLEADO '" + s(code) + "' tiene más de los " + std::to_string(width) +
         " caracteres de un código de empleado: el empleado se salta";
}

// `count` is the number of problems left unlisted, not the total: with 12 found and 10 shown, it
// should be 2.
std::string moreProblems(int64_t count) {
  return "... y " + std::to_string(count) + (count == 1 ? " problema más" : " problemas más") + " de los mismos tipos";
}

// Picks the verb phrase for the step; each one ends in "en" so that the database name can follow
// directly. Commit gives "no se pudo confirmar el trabajo en la base de datos de nómina ...". A
// new step needs its case here, or the phrase stays empty.
std::string frameStepFailed(FrameStep step, std::string_view path, std::string_view sqliteText) {
  std::string what;
  switch (step) {
    case FrameStep::Begin:
      what = "abrir una transacción en";
      break;
    case FrameStep::UndoCurrent:
      what = "deshacer el trabajo del empleado en curso en";
      break;
    case FrameStep::UndoEmployee:
      what = "deshacer el trabajo de un empleado en";
      break;
    case FrameStep::KeepEmployee:
      what = "conservar el trabajo de un empleado en";
      break;
    case FrameStep::OpenEmployee:
      what = "abrir el punto de guardado de un empleado en";
      break;
    case FrameStep::Commit:
      what = "confirmar el trabajo en";
      break;
  }
  return "no se pudo " + what + " " + payrollDatabase(path) + sqlite(sqliteText);
}

std::string readFailed(std::string_view what, std::string_view sqliteText) {
  return "no se pudo leer " + s(what) + sqlite(sqliteText);
}

// Says that one employee's work was lost because of a failed read, while readFailed reports the
// read alone and noEmployeeStoredFromHere extends the loss to everyone after that point.
std::string employeeNotStored(std::string_view employee, std::string_view what, std::string_view sqliteText) {
  return s(employee) + " no quedó guardado: no se pudo leer " + s(what) + sqlite(sqliteText);
}

std::string noEmployeeStoredFromHere(std::string_view what, std::string_view sqliteText) {
  return "desde aquí ningún empleado queda guardado: no se pudo leer " + s(what) + sqlite(sqliteText);
}

std::string employeeNotCalculated(std::string_view employee, std::string_view sqliteText) {
  return s(employee) + " no se calcula: su fila de EMP no se pudo leer" + sqlite(sqliteText);
}

// Lists the employees whose work was rolled back. `named` may be shorter than `lost`, so a long
// loss stays readable while the total remains exact. With named A and B and lost 5, the line ends
// ": A, B y 3 más (5 empleados)".
std::string workUndone(std::string_view why, const std::vector<std::string>& named, size_t lost) {
  std::string line = "la base de datos deshizo el trabajo desde la última confirmación después de un error" +
                     sqlite(why) + ": los empleados escritos desde entonces no quedaron guardados";
  // With nobody lost there is no list or total to add, so the sentence ends before the colon.
  if (lost == 0) return line;
  line += ":";
  // The first name follows a space, since the colon is already there; the later ones follow a
  // comma.
  for (size_t i = 0; i < named.size(); ++i) line += (i ? ", " : " ") + named[i];
  // The comparison comes before the subtraction because both sizes are unsigned: without it, a
  // `lost` smaller than the list would wrap round to a huge number.
  if (lost > named.size()) line += " y " + std::to_string(lost - named.size()) + " más";
  return line + " (" + std::to_string(lost) + (lost == 1 ? " empleado)" : " empleados)");
}

std::string writeRefused(std::string_view who, std::string_view why) { return s(who) + ": " + s(why); }

// Sums up the failed writes of one kind in a line that quotes the first failure. TraceLines with 3
// gives "3 líneas de la traza no se pudieron escribir en RRU (la primera: ...)".
std::string writesFailed(FailedWrites kind, int64_t count, std::string_view first) {
  const bool one = count == 1;
  // "variable" and "línea" are feminine in Spanish, "registro" and "paso" masculine. A new kind
  // with a feminine noun must be added here as well as in the switch.
  const bool feminine = kind == FailedWrites::EmployeeVariables || kind == FailedWrites::TraceLines;
  std::string what;
  switch (kind) {
    case FailedWrites::EmployeeRows:
      what = one ? "registro de empleado no se pudo actualizar en EMP"
                 : "registros de empleado no se pudieron "
                   "actualizar en EMP";
      break;
    case FailedWrites::EmployeeVariables:
      what = one ? "variable del empleado no se pudo escribir en EMV"
                 : "variables del empleado no se pudieron escribir en EMV";
      break;
    case FailedWrites::TraceLines:
      what = one ? "línea de la traza no se pudo escribir en RRU" : "líneas de la traza no se pudieron escribir en RRU";
      break;
    case FailedWrites::FrameSteps:
      what = one ? "paso de la transacción de la corrida falló" : "pasos de la transacción de la corrida fallaron";
      break;
  }
  // For a single failure the label is empty and the parentheses hold just `first`; gender matters
  // only in the plural, where the label reads "la primera" or "el primero".
  return std::to_string(count) + " " + what + " (" +
         (one        ? ""
          : feminine ? "la primera: "
                     : "el primero: ") +
         s(first) + ")";
}

}  // namespace texts
