/*
 * Manages one temporary folder for page images, from creation to removal. make() first clears,
 * once per process, what dead processes left in the same temporary directory, then creates the
 * folder and locks it. path_ stays empty until both steps succeed, and the other methods take an
 * empty path_ to mean there is no folder.
 */
#include "platform/report/page_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/texts/texts.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = "retefuente-pages-";

// An empty TMPDIR counts as unset.
std::string tempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// pageNNNNN.wmf, as pageName() writes it.
bool isPageName(std::string_view name) {
  // 13 is 4 for "page", 5 digits and 4 for ".wmf", as in page00007.wmf.
  if (name.size() != 13 || name.substr(0, 4) != "page" || name.substr(9) != ".wmf") return false;
  for (size_t i = 4; i < 9; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Removes the page images in the folder, then the folder if nothing else is
// left in it.
void removePageFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    struct stat st {};
    // The entry itself is examined, not what a link points to, so only regular files are deleted.
    if (isPageName(e->d_name) && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(fd, e->d_name, 0);
  }
  ::closedir(dir);
  ::rmdir(folder.c_str());
}

}  // namespace

std::string PageFolder::pageName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "page%05d.wmf", number);
  return name;
}

void PageFolder::removeLeftovers(const std::string& tmp) {
  DIR* dir = ::opendir(tmp.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view rest;
    const std::optional<pid_t> pid = makerOf(e->d_name, kPrefix, rest);
    // What follows the process id must be a dash and the six characters mkdtemp filled in, 7 in
    // all.
    if (!pid || rest.size() != 7 || rest[0] != '-') continue;
    const std::string folder = tmp + "/" + e->d_name;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (leftByDeadProcess(folder, *pid)) removePageFolder(folder);
  }
  ::closedir(dir);
}

bool PageFolder::make(std::string& error) {
  if (!path_.empty()) return true;
  const std::string tmp = tempFolder();
  static std::once_flag swept;
  std::call_once(swept, [&] { removeLeftovers(tmp); });
  std::string pattern = tmp + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    error = texts::systemError(errno);
    return false;
  }
  // Locked at once: until then the live process id tells that it is in use.
  if (!lock_.hold(pattern)) {
    // errno is read before rmdir, which could overwrite it.
    error = texts::systemError(errno);
    ::rmdir(pattern.c_str());
    return false;
  }
  path_ = pattern;
  return true;
}

// Does nothing without a folder, so the destructor can follow an explicit call; clearing path_
// lets a later make() start afresh.
void PageFolder::remove() {
  if (path_.empty()) return;
  ::rmdir(path_.c_str());
  lock_.release();
  path_.clear();
}

}  // namespace platform
