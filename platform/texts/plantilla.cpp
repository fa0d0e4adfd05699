/*
 * Composes the Spanish wording of the `plantilla` command: a readme to be saved beside the CSV
 * files, one-line outcomes and the help page. The functions take folder and file names as text and
 * return new strings; none of them looks at the disk or writes to it, so the caller decides which
 * outcome applies. The outcome lines open with commandPrefix("plantilla"), while the readme and
 * the help stand without it. The example database name and the period 2025-06-01 to 2026-05-31 are
 * repeated in readme and help, so a change to the sample data touches both.
 */
#include "platform/texts/plantilla.h"

#include "platform/texts/texts.h"

namespace texts {

// Joins three pieces: a fixed text that ends with the init command, one import command per table,
// and a fixed text that starts with verificar and run. That order is the one the user follows,
// since the database must exist before the imports and hold the data before it is checked and
// calculated.
std::string plantillaReadme(std::string_view folder, const std::vector<std::string>& tables) {
  const std::string dir(folder);
  std::string out =
      "Plantilla de retefuente: la empresa de ejemplo del cálculo de junio de 2026\n"
      "\n"
      "Cada archivo .csv de esta carpeta es una tabla de la base de datos de nómina y\n"
      "lleva su nombre (EMP.csv es la tabla EMP). Juntos son una empresa pequeña cuya\n"
      "historia de nómina va del 2025-06-01 al 2026-05-31: un año completo, un ingreso\n"
      "dentro del periodo, un salario integral, bonos de alimentación, deducibles de\n"
      "vivienda, dependientes y medicina prepagada, ahorro AFC y una empleada que la\n"
      "corrida deja fuera por sus pocos días de servicio; CASO1, CASO3 y CASO4 son los\n"
      "casos de cálculo publicados de la ley vigente (16,35 %, 8,43 % y 6,80 %).\n"
      "\n"
      "La corrida calcula con la ley vigente en el último día del periodo (--hasta):\n"
      "para el cálculo de junio de 2026, la Ley 2277 de 2022 (versión 2023), con la UVT\n"
      "y la tabla de retención de 2026 y sus topes en UVT; RteBaseMes \"S\" suma el\n"
      "periodo y aplica después los topes. El cálculo de diciembre usa la UVT del año\n"
      "siguiente: agréguela con retefuente uvt empresa.db AÑO VALOR cuando la DIAN la\n"
      "publique. --ley fuerza otra versión (2014, 2017, 2019, 2020 o 2023); con\n"
      "--ley 2014 la corrida usa los topes en pesos de PARAMETROS.csv, la UVT del año\n"
      "de --hasta y la tabla de PRF.Clase_TImp.\n"
      "\n"
      "Ábralos con una hoja de cálculo, ponga los datos de su empresa y guárdelos como\n"
      "CSV. El documento datos.md de retefuente (docs/datos.md) dice qué va en cada\n"
      "columna y qué hace cada parámetro de PARAMETROS.csv.\n"
      "\n"
      "Para cargarlos, revisarlos y calcular:\n"
      "\n"
      "  retefuente init empresa.db\n";
  // For the table EMP and the folder datos this adds "  retefuente import empresa.db EMP
  // datos/EMP.csv". The table's name serves twice, as the argument and as the file's base name, so
  // the files must be named after their tables. An empty list leaves no import lines.
  for (const std::string& t : tables)
    out.append("  retefuente import empresa.db ")
        .append(t)
        .append(" ")
        .append(dir)
        .append("/")
        .append(t)
        .append(".csv\n");
  // The dates given here must cover the history that the first part describes, because verificar
  // and run are shown with the same period.
  out +=
      "  retefuente verificar empresa.db --desde 2025-06-01 --hasta 2026-05-31\n"
      "  retefuente run empresa.db --desde 2025-06-01 --hasta 2026-05-31\n"
      "\n"
      "Los archivos se cargan en cualquier orden. import reconoce el separador (coma,\n"
      "punto y coma o tabulador) y, con punto y coma o tabulador, la coma decimal; las\n"
      "fechas pueden ir como 2026-05-31 o 31/05/2026. Si guardó los archivos con Excel\n"
      "en Windows, agregue --codificacion windows-1252. Para cargar de nuevo una tabla\n"
      "corregida, agregue --reemplazar; para cambiar solo algunas filas, --actualizar.\n"
      "\n"
      "El informe queda en retencion.pdf; los nuevos porcentajes, en la tabla EMP.\n";
  return out;
}

// `files` counts the CSV files alone; LEAME.txt is named apart in the sentence and must not be
// included in the number.
std::string plantillaWritten(std::string_view folder, size_t files) {
  return commandPrefix("plantilla") + "escribió " + std::to_string(files) + " archivos CSV y LEAME.txt en " +
         std::string(folder) + "; LEAME.txt dice cómo cargarlos y calcular";
}
// `parent` is the folder that is missing and `folder` the one the user asked for inside it;
// swapping them would blame the wrong one.
std::string plantillaFolderMissing(std::string_view parent, std::string_view folder) {
  return commandPrefix("plantilla") + "la carpeta " + std::string(parent) + " de " + std::string(folder) + " no existe";
}
std::string plantillaNotAFolder(std::string_view folder) {
  return commandPrefix("plantilla") + std::string(folder) + " existe y no es una carpeta";
}
std::string plantillaWouldReplace(std::string_view file) {
  return commandPrefix("plantilla") + std::string(file) + " ya existe; dé --forzar para reemplazarlo";
}
std::string plantillaCannotWrite(std::string_view file, std::string_view why) {
  return commandPrefix("plantilla") + "no se puede escribir " + std::string(file) + ": " + std::string(why);
}
std::string plantillaNoData(std::string_view folder) {
  return commandPrefix("plantilla") + "no están los archivos de la plantilla en " + std::string(folder) +
         " (vienen con retefuente en su carpeta de datos, plantilla/)";
}

// Ends with an empty line, so that the exit statuses can be appended as a paragraph of their own.
std::string plantillaHelp() {
  return "Uso: retefuente plantilla CARPETA [--forzar]\n"
         "\n"
         "Escribe en CARPETA (que se crea si no existe) la plantilla de los datos de una empresa: un archivo\n"
         "CSV por tabla, con el nombre de su tabla (EMP.csv, MOVIMIENTOS.csv, PARAMETROS.csv, ...), con los\n"
         "datos de una empresa pequeña de ejemplo cuya historia va del 2025-06-01 al 2026-05-31 (el cálculo\n"
         "de junio de 2026), y LEAME.txt con las órdenes que los cargan y calculan:\n"
         "  retefuente init empresa.db\n"
         "  retefuente import empresa.db EMP CARPETA/EMP.csv        (y así cada archivo, en cualquier orden)\n"
         "  retefuente run empresa.db --desde 2025-06-01 --hasta 2026-05-31\n"
         "Cambie los datos por los de su empresa con una hoja de cálculo; docs/datos.md explica cada\n"
         "tabla, cada columna y cada parámetro de la política.\n"
         "\n"
         "  --forzar   reemplaza los archivos de esos nombres que ya estén en CARPETA (si no, se rechaza)\n"
         "\n";
}

}  // namespace texts
