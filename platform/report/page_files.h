// The report's page images written on a thread of their own, in the order
// the pages are finished, so that making the files (the file system's
// slowest work, a new file for every page) is not done by the thread that
// runs the report.
//
// write() hands a finished page and the name of its image; after each page
// is written (or fails to be), the writing thread calls `written` with its
// name, in page order. write() waits while the thread is a few pages
// behind. settle() waits until every page handed is written and gives the
// pages that could not be written since it was last called, in order; what
// reads the page images or changes what `written` does settles first. When
// no thread can be started, write() writes the page at once. Destroying
// the writer writes what was handed, then ends the thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/wmf_writer.h"

namespace platform {

class PageFiles {
 public:
  struct Failure {
    std::string path, error;
  };

  explicit PageFiles(std::function<void(const std::string& path)> written);
  ~PageFiles();
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;

  void write(wmf::PageWriter page, std::string path);
  std::vector<Failure> settle();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
