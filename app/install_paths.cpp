/*
 * Builds paths from the executable's folder, so the working folder plays no part. The install
 * macros are joined to that folder's parent: from /opt/x/bin, the default data folder is
 * /opt/x/share/retefuente.
 */
#include "app/install_paths.h"

#include <filesystem>

#include "app/cli.h"

#ifndef RETEFUENTE_INSTALL_LIBDIR
#define RETEFUENTE_INSTALL_LIBDIR "lib/retefuente"
#endif
#ifndef RETEFUENTE_INSTALL_DATADIR
#define RETEFUENTE_INSTALL_DATADIR "share/retefuente"
#endif

namespace app {

namespace fs = std::filesystem;

std::string addOnPath() {
  const fs::path bin(executableFolder());
  const fs::path beside = bin / "libSRFSM.so";
  const fs::path installed = bin.parent_path() / RETEFUENTE_INSTALL_LIBDIR / "libSRFSM.so";
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as absent instead of
  // throwing. The file beside the executable wins when both exist.
  if (!fs::exists(beside, ec) && fs::exists(installed, ec)) return installed.string();
  return beside.string();
}

std::vector<std::string> dataFolderCandidates() {
  const fs::path bin(executableFolder());
  std::vector<std::string> folders = {(bin.parent_path() / RETEFUENTE_INSTALL_DATADIR).string()};
#ifdef RETEFUENTE_DATA_DIR
  folders.emplace_back(RETEFUENTE_DATA_DIR);
#endif
  folders.push_back((bin / "data").string());
  return folders;
}

}  // namespace app
