#include "platform/database/payroll_layout.h"

#include "host/fixed_text.h"

namespace platform {

namespace {
using K = ColumnKind;
}  // namespace

const std::vector<LayoutTable>& payrollLayout() {
  static const std::vector<LayoutTable> all = {
      {"EMP",
       {{"EMPLEADO", K::Text},
        {"APELLIDOS", K::Text},
        {"NOMBRES", K::Text},
        {"F_ANTIGUEDAD", K::Date},
        {"TIPO_NOM", K::Text},
        {"CLASE_NOM", K::Text},
        {"Procedimto", K::Text},
        {"PORC_RETENCION", K::Real},
        {"CENTRO_COSTO", K::Text},
        {"TIPO_SALARIO", K::Text},
        {"PRC_PRESTACIONAL", K::Real},
        {"ESTADO", K::Text},
        {"IND_P_LIQ", K::Text}},
       "EMPLEADO",
       true},
      {"PRF",
       {{"Clase_TImp", K::Text},
        {"Prc_DedObl", K::Real},
        {"Prc_RentaExn", K::Real},
        {"Prc_Exn", K::Real},
        {"VAR_SALUD", K::Integer},
        {"VAR_VIVIENDA", K::Integer}},
       nullptr,
       true},
      {"VSY",
       {{"SAL_MIN_CONV", K::Real},
        {"SAL_MIN_LEGA", K::Real},
        {"SAL_MIN_EMPR", K::Real},
        {"TIPO_SAL_INT", K::Text},
        {"PRC_PRESTACIONAL", K::Real},
        {"TOPE_BASE", K::Real},
        {"PORC_MAXIMO", K::Real}},
       nullptr,
       true},
      {"TNM", {{"TIPO_NOM", K::Text}, {"NOMBRE", K::Text}}, "TIPO_NOM"},
      {"CPT", {{"CONCEPTO", K::Text}, {"NOMBRE", K::Text}}, "CONCEPTO", true},
      // Its written order is the order verificar names a concept's keys in.
      {"PARAMETROS", {{"CONCEPTO", K::Text}, {"CLAVE", K::Text}, {"VALOR", K::Text}}, "CONCEPTO, CLAVE", true},
      {"ESSO", {{"NOMBRE", K::Text}, {"ANO", K::Text}, {"VALOR", K::Real}}, "NOMBRE, ANO"},
      {"TIM",
       {{"CLASE", K::Text},
        {"DESDE", K::Real},
        {"HASTA", K::Real},
        {"VAR1", K::Real},
        {"VAR2", K::Real},
        {"VAR3", K::Real}},
       nullptr,
       true},
      {"AGRUPACIONES", {{"AGRUPACION", K::Text}, {"CONCEPTO", K::Text}}, "AGRUPACION, CONCEPTO"},
      {"MOVIMIENTOS",
       {{"EMPLEADO", K::Text}, {"CONCEPTO", K::Text}, {"FECHA", K::Date}, {"VALOR", K::Real}, {"CANTIDAD", K::Real}},
       nullptr,
       true},
      {"VARIABLES", {{"EMPLEADO", K::Text}, {"NUMERO", K::Integer}, {"VALOR", K::Real}}, "EMPLEADO, NUMERO"},
      {"EMV",
       {{"EMPLEADO", K::Text}, {"VARIABLE", K::Text}, {"VALOR", K::Text}, {"CENTRO_COSTO", K::Text}},
       "EMPLEADO, VARIABLE"},
      {"RRU", {{"ID", K::Id}, {"TEXTO", K::Text}, {"CORRIDA", K::Integer, true}, {"EMPLEADO", K::Text, true}}},
      // One row per run: when, who, what was asked, its kind and state, its
      // counts, who approved it. Columns are added at the end only, so that
      // a database of any earlier version is brought up to date by adding
      // what is missing.
      {"CORRIDAS",
       {{"NUMERO", K::Id},
        {"CLASE", K::Text},
        {"ESTADO", K::Text},
        {"INICIO", K::Text},
        {"FIN", K::Text},
        {"USUARIO", K::Text},
        {"VERSION", K::Text},
        {"DESDE", K::Date},
        {"HASTA", K::Date},
        {"ANO", K::Text},
        {"MES", K::Text},
        {"PERIODO", K::Text},
        {"CONCEPTO", K::Text},
        {"FILTRO", K::Text},
        {"DESTINO", K::Text},
        {"SALIDA", K::Text},
        {"LEY", K::Text},
        {"SELECCIONADOS", K::Counter},
        {"LIQUIDADOS", K::Counter},
        {"ACTUALIZADOS", K::Counter},
        {"EXCLUIDOS", K::Counter},
        {"NO_CALCULADOS", K::Counter},
        {"FUERA_ESTADO", K::Counter},
        {"FUERA_NO_LIQUIDAR", K::Counter},
        {"FUERA_FILTRO", K::Counter},
        {"TRAZA_DESDE", K::Integer},
        {"TRAZA_HASTA", K::Integer},
        {"APROBO", K::Text},
        {"APROBADA", K::Text},
        {"APLICADOS", K::Integer},
        {"RESULTADOS_DESDE", K::Integer},
        {"RESULTADOS_HASTA", K::Integer},
        {"CLASE_TIM", K::Text, true}},
       nullptr,
       false,
       true},
      // A run's rows are written by that run alone, one per place in its
      // selection, with IDs from CORRIDAS.RESULTADOS_DESDE to
      // RESULTADOS_HASTA: the IDs find them, and the table needs no index
      // to write (one would cost a tenth of the run).
      {"RESULTADOS",
       {{"ID", K::Id},
        {"CORRIDA", K::Required},
        {"POSICION", K::Required},
        {"EMPLEADO", K::Text},
        {"NOMBRE", K::Text},
        {"RESULTADO", K::Text},
        {"MOTIVO", K::Text},
        {"DETALLE", K::Text},
        {"ACTUALIZA", K::Counter},
        {"PORC_ANTERIOR", K::Real},
        {"PORC_NUEVO", K::Real},
        {"PORC_REPORTE", K::Real},
        {"PROC_ANTERIOR", K::Text},
        {"PROC_NUEVO", K::Text},
        {"DIAS", K::Integer},
        {"INGRESO", K::Real},
        {"SALARIO", K::Real},
        {"DED_OBL_PERIODO", K::Real},
        {"DED_OBLIGATORIAS", K::Real},
        {"EXENTO", K::Real},
        {"DEDUCIBLE", K::Real},
        {"SALUD_PERIODO", K::Real},
        {"DED_SALUD", K::Real},
        {"BASE_UVT", K::Real},
        {"DIVISOR", K::Real},
        {"DIVISOR_SALUD", K::Real},
        {"VARIABLE", K::Text},
        {"VARIABLE_ANTERIOR", K::TextOrNull},
        {"VARIABLE_NUEVA", K::TextOrNull},
        {"VARIABLE_CC", K::Text},
        {"VARIABLES_LEIDAS", K::Text},
        {"HUELLA", K::Text},
        {"F_ANTIGUEDAD", K::Date}},
       nullptr,
       false,
       true},
  };
  return all;
}

// MOVIMIENTOS: one employee's movements are read in one pass, by concept
// and date, from the index alone (VALOR and CANTIDAD are in it). TIM: a
// class's rows in order of DESDE.
const std::vector<LayoutIndex>& layoutIndexes() {
  static const std::vector<LayoutIndex> all = {
      {"MOVIMIENTOS_EMP_CPT_FECHA", "MOVIMIENTOS", "EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD",
       "EMPLEADO, CONCEPTO NULLS FIRST, FECHA NULLS FIRST, FILA", "VALOR, CANTIDAD"},
      {"TIM_CLASE_DESDE", "TIM", "CLASE, DESDE", "CLASE, DESDE NULLS FIRST, FILA", nullptr},
  };
  return all;
}

const LayoutTable* layoutTable(std::string_view name) {
  for (const LayoutTable& t : payrollLayout())
    if (host::equalsNoCase(t.name, name) && std::string_view(t.name).size() == name.size()) return &t;
  return nullptr;
}

}  // namespace platform
