// The texts of the report engine (platform/report): the preview and the
// printing told to the user, the print service's failures, the page images
// that could not be written or read.
#pragma once

#include <string>
#include <string_view>

namespace texts {

std::string previewShown(std::string_view pdf, int pages);
std::string printedToFile(std::string_view target);
// `device` empty: the default printer.
std::string sentToPrinter(std::string_view device, int copies);
std::string previewNotWritten(std::string_view pdf, std::string_view why);
std::string printFileUnnamed(std::string_view pdf);
std::string printFileFailed(std::string_view target, std::string_view why, std::string_view pdf);
std::string printFailed(std::string_view why, std::string_view pdf);
std::string pageImagesNotWritten(int count, std::string_view first);
std::string pageImagesNotRead(size_t count, std::string_view first);
std::string noPageFolder(std::string_view why);
std::string pageImageNotRead(size_t number, std::string_view file, std::string_view why);
std::string pdfNotRenamed(std::string_view partial, std::string_view pdf);
// A part of the preview, drawn apart, that could not be joined to the others.
std::string previewPartRefused();

// The print service.
std::string printServiceMissing(std::string_view why);
std::string printServiceNotRun();
std::string printJobNotFollowed(std::string_view why);
std::string printJobEnded(std::string_view device, int status);
std::string printJobKilled(std::string_view device, int signal);

// A file read or copied: "FILE: why"; a read that failed.
std::string fileFailed(std::string_view file, std::string_view why);
std::string readError();
// Why a page image cannot be drawn.
std::string notAPlaceableMetafile();
std::string metafileWithoutEnd();
std::string metafileRecordTooLong();

}  // namespace texts
