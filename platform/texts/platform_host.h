// The texts of the host itself (platform/platform_host, platform/text_file):
// a concept that cannot be chosen, a policy parameter whose text is not a
// number of its kind, and the output files that could not be written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host.h"

namespace texts {

std::string noConcept(std::string_view path);
std::string unknownConcept(std::string_view code, std::string_view path);
// "el parámetro KEY del concepto CODE es "TEXT", que ...: se usa VALUE"; the
// notice shown at once starts with a capital.
std::string parameterProblem(const host::ParameterNotice& notice);

// `name` is the file's name; its extension tells what file it is.
std::string fileNotCreated(std::string_view name, std::string_view why);
std::string linesNotWritten(int64_t count, std::string_view name, std::string_view why);
std::string fileNotCopied(std::string_view from, std::string_view to, std::string_view why);
// The host's texts of a text file that cannot be used (its FILEERROR()).
std::string fileInUse();
std::string fileNotOpen();
std::string fileOpenForReading();

}  // namespace texts
