// The folder of a report's page images: made in TMPDIR (else /tmp) when the
// first page needs it, as retefuente-pages-<process id>-<6 random
// characters>, and locked while it lives (platform/report/leftovers.h).
//
// A run killed at any point leaves its folder behind; the next process
// that makes a page folder first removes the folders left by processes that
// are gone, with the page images in them (names pageNNNNN.wmf) and nothing
// else: a folder holding anything more stays.
#pragma once

#include <string>

#include "platform/report/leftovers.h"

namespace platform {

class PageFolder {
 public:
  PageFolder() = default;
  ~PageFolder() { remove(); }
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  // The folder, made when there is none; false (`error` says why) when it
  // cannot be made.
  bool make(std::string& error);
  // The folder's path; empty until made.
  const std::string& path() const { return path_; }
  // Removes the folder, which must hold no page image any more, and its lock.
  void remove();

  // The name of page `number`'s image in the folder.
  static std::string pageName(int number);
  // Removes the page folders left in `tmp` by processes that are gone.
  static void removeLeftovers(const std::string& tmp);

 private:
  std::string path_;
  LifeLock lock_;
};

}  // namespace platform
