/*
 * Builds the Spanish texts for creating the payroll database and for reference data files that are
 * nowhere to be found. The functions return finished strings and do no output or file access, so
 * showing them is the caller's task.
 */
#include "platform/texts/init.h"

#include "platform/texts/command_line.h"

namespace texts {

std::string initHelp() {
  // Adjacent literals merge before the + runs; the last one ends with a blank line, so the exit
  // statuses start their own paragraph.
  return "Uso: retefuente init BD [--forzar]\n"
         "\n"
         "Crea la base de datos de nómina BD: todas las tablas de la plataforma de nómina (EMP, PRF,\n"
         "VSY, TNM, CPT, PARAMETROS, ESSO, TIM, AGRUPACIONES, MOVIMIENTOS, VARIABLES, EMV, RRU) y los\n"
         "datos de referencia: el valor de la UVT de cada año de 2006 a 2026 (ESSO, de data/uvt.csv)\n"
         "y las tablas de retención de las clases 2014, 2019 y 2020 (TIM, de data/tax_tables.csv).\n"
         "Los datos de la empresa se cargan luego con retefuente import.\n"
         "\n"
         "La base de datos se arma con un nombre temporal junto a BD y toma su nombre cuando está\n"
         "completa.\n"
         "\n"
         "  --forzar   reemplaza BD cuando ya existe y no está vacía (si no, se rechaza)\n"
         "\n" +
         exitStatuses();
}

std::string initDone(std::string_view path) {
  return "retefuente init: se creó " + std::string(path) +
         " con las tablas de la nómina, los valores de la UVT y las tablas de retención";
}

// The folders in `tried` are printed as given, so the caller joins them beforehand.
std::string referenceDataMissing(std::string_view uvtFile, std::string_view taxTablesFile, std::string_view tried) {
  return "retefuente: los archivos de datos de referencia " + std::string(uvtFile) + " y " +
         std::string(taxTablesFile) + " no están en ninguna de estas carpetas: " + std::string(tried);
}

}  // namespace texts
