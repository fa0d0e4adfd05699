// What the procedure and the host platform must spell alike: the texts and
// numbers that cross the host line. Each is written here once, so that a
// change on one side cannot leave the other behind.
//
// The destination dialog's answer, the destinations and how the procedure
// tells them apart, the caption of the question asked after each traced
// employee, the size of the host's SQL texts, and the extensions of the
// files the procedure writes that the host names in its end-of-run list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/fixed_text.h"

namespace host {

// GLOBALRESPONSE after the destination dialog: confirmed, or cancelled.
inline constexpr uint8_t kDialogConfirmed = 1;
inline constexpr uint8_t kDialogCancelled = 0;

// The destinations of the destination dialog (SYF:DESTINO), in the
// dialog's order; the first is the one taken when nobody chooses.
enum class Destination : uint8_t { Pantalla, Impresora, Disco, Archivo, MetaFile };
inline constexpr std::string_view kDestinations[] = {"Pantalla", "Impresora", "Disco", "Archivo", "MetaFile"};

// Whether SYF:DESTINO names `d` as the procedure reads it: trailing blanks
// never count; 'Disco' is compared with regard to case ('disco' is not
// Disco), every other destination without. Any other text means the
// preview alone.
inline bool isDestination(std::string_view destino, Destination d) {
  const std::string_view name = kDestinations[static_cast<size_t>(d)];
  return d == Destination::Disco ? equalsExact(destino, name) : equalsNoCase(destino, name);
}

// The caption of the question asked after each traced employee; the host
// may answer it in advance.
inline constexpr std::string_view kSigueMostrando = "Sigue Mostrando?";

// An SQL text the host runs holds at most this many characters: its SQL
// text buffers are 10040 bytes, one character a byte on the host the data
// comes from, and the end mark (sql_text.h counts the characters).
inline constexpr size_t kMaxSqlText = 10039;

// The export file and the page-image index: SYF:TMPFILE with these
// extensions.
inline constexpr std::string_view kExportFileExtension = ".syt";
inline constexpr std::string_view kPageIndexExtension = ".wsy";

}  // namespace host
