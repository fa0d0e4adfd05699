// Where the command finds the add-on and the reference data: relative to
// the executable, so that a build folder and an installed tree (wherever it
// was put, cmake/install.cmake) both work from any working folder.
//
//   build folder     build/retefuente, build/libSRFSM.so; the data of the sources
//   installed tree   P/bin/retefuente, P/lib/retefuente/libSRFSM.so, P/share/retefuente/
#pragma once

#include <string>
#include <vector>

namespace app {

// The add-on: libSRFSM.so beside the executable, or in the installed
// library folder; the first that exists (the one beside when neither does,
// for the message of the failed load).
std::string addOnPath();

// The folders that may hold the reference data, in the order they are
// tried: the installed data folder, the sources' data/ (when the command is
// built to read it), data/ beside the executable.
std::vector<std::string> dataFolderCandidates();

}  // namespace app
