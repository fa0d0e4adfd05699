/*
 * Puts the outcomes of previewing and printing a report into Spanish sentences. The three success
 * messages start with a capital and stand alone; the failures start in lower case, with a count or
 * with a passed text, so one can serve as the `why` of another. Where printing fails but the PDF
 * remains, the sentence also says where it is, so the user does not lose the report. Nothing here
 * prints, opens files or keeps state: callers pass the names, counts and system reasons.
 */
#include "platform/texts/report.h"

namespace texts {

namespace {

std::string s(std::string_view v) { return std::string(v); }

// Supplies its own article, so callers write "a " or "para " before it. An empty device gives "la
// impresora predeterminada"; "HP1" gives "la impresora 'HP1'".
std::string printerName(std::string_view device) {
  return device.empty() ? std::string("la impresora predeterminada") : "la impresora '" + s(device) + "'";
}

}  // namespace

std::string previewShown(std::string_view pdf, int pages) {
  return "Vista previa del reporte: " + s(pdf) + " (" + std::to_string(pages) + (pages == 1 ? " página)" : " páginas)");
}

std::string printedToFile(std::string_view target) { return "El reporte se imprimió en el archivo " + s(target); }

// `copies` is put into the sentence as given, and the singular is used just for 1.
std::string sentToPrinter(std::string_view device, int copies) {
  return "El reporte se envió a " + printerName(device) + " (" + std::to_string(copies) +
         (copies == 1 ? " copia)" : " copias)");
}

std::string previewNotWritten(std::string_view pdf, std::string_view why) {
  return "la vista previa del reporte no se pudo escribir en " + s(pdf) + ": " + s(why);
}

// For a print-to-file request without a file name to write to; `pdf` is where the report can still
// be found.
std::string printFileUnnamed(std::string_view pdf) {
  return "el reporte no se pudo imprimir en un archivo: la impresora no tiene nombre de archivo; el reporte queda "
         "en " +
         s(pdf);
}

// `target` is the file that could not be made and `pdf` the copy that remains; both are paths, so
// their order in the call matters.
std::string printFileFailed(std::string_view target, std::string_view why, std::string_view pdf) {
  return "el reporte no se pudo imprimir en " + s(target) + " (" + s(why) + "); el reporte queda en " + s(pdf);
}

// `why` opens the sentence, so it must read as a clause of its own, as the texts of the print
// service below do.
std::string printFailed(std::string_view why, std::string_view pdf) {
  return s(why) + "; el reporte no se imprimió y queda en " + s(pdf);
}

// `first` is one image's failure standing for the whole count. With 1 it is simply put in
// brackets; with 3 the text reads "3 imágenes de página no se pudieron escribir (la primera:
// ...)".
std::string pageImagesNotWritten(int count, std::string_view first) {
  return std::to_string(count) +
         (count == 1 ? " imagen de página no se pudo escribir ("
                     : " imágenes de página no se pudieron escribir (la primera: ") +
         s(first) + ")";
}

std::string pageImagesNotRead(size_t count, std::string_view first) {
  return std::to_string(count) +
         (count == 1 ? " imagen de página no se pudo leer para la vista previa ("
                     : " imágenes de página no se pudieron leer para la vista previa (la primera: ") +
         s(first) + ")";
}

std::string noPageFolder(std::string_view why) { return "no hay carpeta para las imágenes de página: " + s(why); }

std::string pageImageNotRead(size_t number, std::string_view file, std::string_view why) {
  return "la imagen de página " + std::to_string(number) + " (" + s(file) + ") no se pudo leer: " + s(why);
}

std::string pdfNotRenamed(std::string_view partial, std::string_view pdf) {
  return "no se puede cambiar el nombre de " + s(partial) + " a " + s(pdf);
}

std::string previewPartRefused() { return "una parte de la vista previa no tiene la forma de un PDF de cairo"; }

std::string printServiceMissing(std::string_view why) {
  return "el servicio de impresión no está disponible (lp: " + s(why) + ")";
}

std::string printServiceNotRun() { return "el servicio de impresión no está disponible (lp no se pudo ejecutar)"; }

std::string printJobNotFollowed(std::string_view why) {
  return "no se pudo seguir el trabajo de impresión (" + s(why) + ")";
}

// For a print command that ended by itself with a failure status; one stopped by a signal goes to
// printJobKilled, because the two numbers mean different things.
std::string printJobEnded(std::string_view device, int status) {
  return "el trabajo de impresión para " + printerName(device) + " falló (lp terminó con el estado " +
         std::to_string(status) + ")";
}

std::string printJobKilled(std::string_view device, int signal) {
  return "el trabajo de impresión para " + printerName(device) + " falló (lp se detuvo con la señal " +
         std::to_string(signal) + ")";
}

// The reasons that follow, such as readError() or metafileWithoutEnd(), fit as `why`: "p1.wmf:
// error de lectura".
std::string fileFailed(std::string_view file, std::string_view why) { return s(file) + ": " + s(why); }
std::string readError() { return "error de lectura"; }
std::string notAPlaceableMetafile() { return "no es un metarchivo WMF con encabezado de ubicación"; }
std::string metafileWithoutEnd() { return "el metarchivo no tiene registro final"; }
std::string metafileRecordTooLong() { return "un registro pasa del final del archivo"; }

}  // namespace texts
