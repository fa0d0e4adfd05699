// Accumulation: the total of a grouping of payroll concepts paid to the
// current employee between two day numbers, both included (O_SALPRO of the
// payroll function library).
//
// Every accumulation of the run passes the same three employee fields (the
// second payroll code, the payroll type and the employee code, at their full
// width) and the same flag (0, optional flags left out); this is the one
// place that forms that call.
#pragma once

#include <cstdint>

#include "run/state.h"

namespace srfsm {

// The grouping's total for the current employee from `start` to `end`.
// `start` is a REAL day number (f_I$ as it is held): the host drops its
// fraction. A missing grouping or no movement gives 0.
inline double accumulate(Run& run, const FixedText<4>& grouping, double start, int32_t end) {
  return run.host.O_SALPRO(run.EMP.CLASE_NOM.full(), run.EMP.TIPO_NOM.full(), run.EMP.EMPLEADO.full(), grouping.full(),
                           start, end, 0);
}

}  // namespace srfsm
