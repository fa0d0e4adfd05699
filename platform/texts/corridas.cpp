/*
 * Builds the Spanish sentences that tell how a payroll run ended, why an employee was left out and
 * which parts of the run's record could not be written. Each function copies the views it gets
 * into a new string and keeps nothing, so calls depend on no order and share no changing state.
 * Causes arrive from the caller as finished text and are placed after a colon.
 */
#include "platform/texts/corridas.h"

namespace texts {

std::string runNotRecorded(std::string_view path, std::string_view why) {
  return "no se pudo registrar la corrida en la base de datos de nómina " + std::string(path) + ": " + std::string(why);
}

std::string runTablesNotCreated(std::string_view file, std::string_view why) {
  // An empty `file` puts "(en memoria)" where the name would stand, so the sentence has no gap
  // before the colon.
  return "no se pudieron crear las tablas de las corridas en la base de datos de nómina " +
         (file.empty() ? std::string("(en memoria)") : std::string(file)) + ": " + std::string(why);
}

std::string runCountsNotRecorded(std::string_view why) {
  return "no se pudieron contar los empleados que la selección deja por fuera: " + std::string(why);
}

std::string resultRowNotWritten(std::string_view code) {
  return "el resultado del empleado " + std::string(code) + " no se pudo registrar en RESULTADOS";
}

std::string reasonText(std::string_view code) {
  struct Reason {
    std::string_view code, text;
  };
  // Searched from the top, and the first match wins, so a code needs a single entry. The empty
  // code is a real entry: it stands for an employee settled and updated. Neighbouring literals
  // inside an entry join into one text; a comma between them would be a third initializer and
  // would not compile.
  static constexpr Reason kReasons[] = {
      {"", "liquidado y actualizado"},
      {"no_actualiza",
       "liquidado sin actualizar su registro: la política lo deja como está (RetSinActEMP \"S\" o \"V\", o la regla "
       "del procedimiento 1)"},
      {"actualizacion_fallida", "liquidado, pero la actualización de su registro en EMP falló"},
      {"ingreso_posterior", "ingresó en la fecha final del período o después"},
      {"procedimiento_1", "sigue en el procedimiento 1 por la regla de la política (RetSemPm1Ps4 \"S\")"},
      {"pocos_dias", "trabajó menos días que el mínimo de la política (RteTopDias)"},
      {"codigo_repetido", "su código está en más de una fila de EMP: no se sabe cuál es la suya"},
      {"codigo_largo", "su código tiene más de 20 caracteres"},
      {"sin_registro", "la selección dio su código pero no tiene fila en EMP"},
      {"sin_ingresos", "no tiene ingresos acumulados en el período"},
      {"divisor_invalido", "su divisor en meses no sirve (cero o negativo)"},
      {"error_calculo", "el cálculo dejó un código de error"},
      {"sin_uvt", "no hay valor de la UVT para el año: la corrida terminó en este empleado"},
      {"corrida_terminada", "la corrida terminó antes de llegar a este empleado"},
      {"no_guardado", "la base de datos deshizo su trabajo después de un error: no quedó guardado"},
      {"registro_ilegible", "su fila de EMP no se pudo leer"},
  };
  for (const Reason& r : kReasons)
    if (r.code == code) return std::string(r.text);
  // An unlisted code comes back unchanged, so the reader still sees something to search for.
  return std::string(code);
}

std::string resultText(std::string_view code) { return std::string(code); }

std::string draftMark(int64_t run) {
  // The number and its dash come or go together: run 12 gives "BORRADOR - corrida 12 - sin
  // aplicar: ...", while 0 or a negative run gives "BORRADOR - sin aplicar: ...".
  const std::string which = run > 0 ? " - corrida " + std::to_string(run) : std::string();
  return "BORRADOR" + which + " - sin aplicar: estos porcentajes no se han escrito";
}

}  // namespace texts
