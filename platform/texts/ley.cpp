/*
 * Composes the sentences about the version of the law, the UVT and the tax table, from the
 * arguments alone and without shared state. They come in two layers. The faults of the data files
 * are fragments without prefix or final period, which lawFileFault sets between the place and the
 * advice; uvtMissing and taxTableMissing also come bare, and runLacksForTheLaw puts the prefix of
 * `run` before them. The refusals of `run` and the outcomes of `uvt` add their own command prefix,
 * so prefixing them again would double it.
 */
#include "platform/texts/ley.h"

#include "host/day_number.h"
#include "platform/texts/texts.h"

namespace texts {
namespace {

// A string_view cannot be joined to a std::string with +, so each piece is copied first; the
// finished text then owns its characters and may outlive the arguments.
std::string s(std::string_view v) { return std::string(v); }

// dd/mm/yyyy.
std::string shownDate(int32_t day) {
  // Day 5 of month 3 of 2024 gives "05/03/2024": day and month are padded to two digits, the year
  // is written as it is.
  const host::CivilDate d = host::civil(day);
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(d.day) + "/" + two(d.month) + "/" + std::to_string(d.year);
}

}  // namespace

std::string lawFileFault(std::string_view file, int64_t line, std::string_view fault) {
  const std::string where = line > 0 ? s(file) + ", línea " + std::to_string(line) : s(file);
  // The fault lands in the middle of a sentence and the period is added after it, so a fault text
  // must not end with one.
  return commandPrefix("") + "los datos de la ley no se pueden usar: " + where + ": " + s(fault) +
         ". Ninguna corrida se hace con datos de la ley dudosos; corrija el archivo o vuelva a instalar los datos "
         "de retefuente";
}

// Carries its own prefix and advice because it is a whole message, not a fault to pass through
// lawFileFault.
std::string lawFileMissing(std::string_view path) {
  return commandPrefix("") + "falta el archivo de los datos de la ley " + s(path) +
         "; viene con retefuente en su carpeta de datos, vuelva a instalarla";
}

std::string lawColumnMissing(std::string_view column) { return "falta la columna " + s(column); }

// The quotes around the rejected text keep an empty cell visible, as ''.
std::string lawVersionNotYear(std::string_view text) {
  return "la versión '" + s(text) + "' no es un año de cuatro cifras";
}

std::string lawVersionTwice(std::string_view code) { return "la versión " + s(code) + " está dos veces"; }

std::string lawFirstVersionNot2014(std::string_view code) {
  return "la primera versión es " + s(code) +
         "; debe ser 2014, la que se calcula con los topes en pesos de los parámetros de la política";
}

std::string lawDateNotIso(std::string_view column, std::string_view text) {
  return s(column) + " '" + s(text) + "' no es una fecha AAAA-MM-DD";
}

// The wording covers an equal date as well as an earlier one: the DESDE dates must rise strictly
// from one version to the next. The new date is the first argument, the one before it the second.
std::string lawDateNotLater(std::string_view text, std::string_view previous) {
  return "DESDE " + s(text) + " no es posterior al DESDE de la versión anterior (" + s(previous) + ")";
}

// One text serves both faults, an empty cell and one that is too long; a text of exactly `width`
// characters is within the limit it states.
std::string lawTextBadLength(std::string_view column, size_t width) {
  return s(column) + " está vacía o tiene más de " + std::to_string(width) + " caracteres";
}

std::string lawSwitchBad(std::string_view column, std::string_view text) {
  return s(column) + " es '" + s(text) + "'; debe ser S o N";
}

// Names law_versions.csv outright because the fault lies in a row of caps that points to the other
// file; the file and line of that row come from lawFileFault.
std::string lawCapUnknownVersion(std::string_view code) {
  return "el tope es de la versión " + s(code) + ", que no está en law_versions.csv";
}

std::string lawCapUnknownCode(std::string_view code, std::string_view known) {
  return "el tope '" + s(code) + "' no es ninguno de los que el cálculo conoce (" + s(known) + ")";
}

// The pair of version and code is what may not repeat; the same cap code in two versions is no
// fault. The version is the first argument although the sentence says the code first, and swapped
// arguments would still compile.
std::string lawCapTwice(std::string_view version, std::string_view code) {
  return "el tope " + s(code) + " de la versión " + s(version) + " está dos veces";
}

std::string lawPeriodBad(std::string_view text) { return "PERIODO es '" + s(text) + "'; debe ser MES o ANO"; }

std::string lawUvtBad(std::string_view text) {
  return "UVT '" + s(text) + "' no es un número positivo (con punto decimal, sin separador de miles)";
}

// Both ends of the range, 0 and 100, are valid, and an empty cell is not a fault: it means a cap
// without a percentage.
std::string lawPercentBad(std::string_view text) {
  return "PORCENTAJE '" + s(text) + "' no es un número de 0 a 100 (vacío: el tope no tiene porcentaje)";
}

// TOPE_GLOBAL is the one cap whose absence has a meaning, so this text is for the others.
std::string lawCapMissing(std::string_view version, std::string_view code) {
  return "a la versión " + s(version) + " le falta el tope " + s(code) +
         " (solo TOPE_GLOBAL puede faltar: sin él la versión no tiene tope global)";
}

std::string lawNoVersions() { return "no tiene ninguna versión"; }

// `codes` must point to at least `count` strings. A count of 0 gives an empty text, and 1 gives
// the code alone.
std::string lawVersionList(const std::string* codes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    // The separator goes before each code but the first, and the last one takes " y ". With 2014,
    // 2017 and 2019, i = 1 adds ", " and i = 2 adds " y ", giving "2014, 2017 y 2019".
    if (i > 0) out += i + 1 == count ? " y " : ", ";
    out += codes[i];
  }
  return out;
}

std::string leyUnknown(std::string_view given, std::string_view versions) {
  return commandPrefix("run") + "--ley " + s(given) + " no es una versión de la ley; las versiones son " + s(versions);
}

std::string leyNeedsHasta(std::string_view ley) {
  return commandPrefix("run") + "--ley " + s(ley) +
         " necesita --hasta: la fecha de corte decide el año de la UVT y de la tabla";
}

// `hasta` and `aplica` are both day numbers, so the compiler will not notice a swap. `year` is
// printed beside `aplica` without checking that they agree; the caller must pass the year of
// application, not that of the cut-off.
std::string anoNotApplicationYear(std::string_view ano, int32_t hasta, int32_t aplica, std::string_view year,
                                  std::string_view ley) {
  return commandPrefix("run") + "--ano " + s(ano) + " no es el año de aplicación: el porcentaje de un cálculo con " +
         "corte al " + shownDate(hasta) + " se aplica desde el " + shownDate(aplica) + " y usa la UVT y la tabla de " +
         s(year) + " (ley " + s(ley) + "). Quite --ano, o use --ley 2014 para el cálculo de la versión 2014 con la " +
         "UVT del año que indique";
}

// Ends with a command ready to copy, with the database and year filled in and only VALOR left to
// the user. `year` is the year of application, which may be the one after the cut-off date.
std::string uvtMissing(std::string_view year, std::string_view database, int32_t hasta, int32_t aplica,
                       std::string_view ley, std::string_view norma) {
  return "falta el valor de la UVT de " + s(year) + " en la tabla ESSO de " + s(database) +
         ". El porcentaje de un cálculo con corte al " + shownDate(hasta) + " se aplica desde el " + shownDate(aplica) +
         ", con la UVT y la tabla de retención de " + s(year) + " (ley " + s(ley) + ", " + s(norma) +
         "). La DIAN publica la UVT de cada año por resolución en noviembre o diciembre del año " +
         "anterior; agréguela con: retefuente uvt " + s(database) + " " + s(year) + " VALOR";
}

// The class appears twice, as what is missing and as the rows to load. `dataFolder` comes without
// a final slash, since one is added before the file name.
std::string taxTableMissing(std::string_view clase, std::string_view database, std::string_view year,
                            std::string_view ley, std::string_view dataFolder) {
  return "falta la tabla de retención de la clase " + s(clase) + " (tabla TIM) en " + s(database) +
         "; es la tabla de " + s(year) + " según la ley " + s(ley) + ". Cargue las filas de la clase " + s(clase) +
         " de " + s(dataFolder) + "/tax_tables.csv con: retefuente import " + s(database) + " TIM ARCHIVO";
}

std::string runLacksForTheLaw(std::string_view missing) { return commandPrefix("run") + s(missing); }

// The versions are written out by hand here, unlike in lawVersionList, so a version added to the
// data file has to be added to this text too. By the rule it states, a --hasta of 31/10/2024 uses
// the UVT of 2024 and one of 30/11/2024 that of 2025.
std::string leyOptionSets() {
  return "la versión de la ley para esta corrida: 2014, 2017, 2019, 2020 o 2023 (las de data/law_versions.csv). "
         "Después de 2014, la UVT y la tabla son las del año en que se aplica el porcentaje: el de --hasta, o el "
         "siguiente cuando --hasta cae en noviembre o diciembre";
}

std::string leyOptionDefault() { return "la versión vigente en la fecha de corte, --hasta"; }

// States its own exit statuses instead of appending the common list. Storing a value that is
// already there counts as success, with status 0.
std::string uvtHelp() {
  return "Uso: retefuente uvt BD AÑO VALOR [--reemplazar]\n"
         "\n"
         "Guarda el valor de la UVT (unidad de valor tributario) del año AÑO en la base de datos de\n"
         "nómina BD (tabla ESSO). La DIAN lo publica cada año por resolución, en noviembre o diciembre\n"
         "del año anterior. Un cálculo posterior a 2014 usa la UVT y la tabla del año en que se aplica\n"
         "el porcentaje: el cálculo de diciembre, la del año siguiente; sin ella la corrida se rechaza.\n"
         "\n"
         "  AÑO           cuatro cifras, como 2027\n"
         "  VALOR         en pesos, con punto decimal y sin separador de miles, como 52374\n"
         "  --reemplazar  cambia un valor distinto ya guardado para ese año (si no, se rechaza)\n"
         "\n"
         "Estado de salida: 0 guardado (o ya estaba igual); 2 rechazado, sin escribir nada.\n";
}

std::string uvtYearBad(std::string_view text) {
  return commandPrefix("uvt") + "el año '" + s(text) + "' no es un año de cuatro cifras, como 2027";
}

// Under the format this text asks for, 52.374 means a little over 52 pesos and not 52 thousand,
// hence the mention of the thousands separator.
std::string uvtValueBad(std::string_view text) {
  return commandPrefix("uvt") + "el valor '" + s(text) +
         "' no es un número positivo de pesos, con punto decimal y sin separador de miles, como 52374";
}

// The stored value comes before the given one, both in the arguments and in the sentence.
std::string uvtOtherValue(std::string_view database, std::string_view year, std::string_view stored,
                          std::string_view given) {
  return commandPrefix("uvt") + s(database) + " ya tiene la UVT de " + s(year) + ": " + s(stored) +
         "; para cambiarla por " + s(given) + " use --reemplazar";
}

std::string uvtAlreadyThere(std::string_view database, std::string_view year, std::string_view value) {
  return commandPrefix("uvt") + s(database) + " ya tenía la UVT de " + s(year) + ": " + s(value) + "; nada cambió";
}

std::string uvtAdded(std::string_view database, std::string_view year, std::string_view value) {
  return commandPrefix("uvt") + "la UVT de " + s(year) + " es " + s(value) + " en " + s(database);
}

// `before` precedes `value` in the arguments but is printed last, in brackets.
std::string uvtReplaced(std::string_view database, std::string_view year, std::string_view before,
                        std::string_view value) {
  return commandPrefix("uvt") + "la UVT de " + s(year) + " es " + s(value) + " en " + s(database) + " (antes " +
         s(before) + ")";
}

}  // namespace texts
