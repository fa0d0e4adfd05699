#include "platform/report/background_pdf.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

// What a page image file was when it was read: its name, and what stat
// says of it, where a change shows in its size, its modification or change
// time, or its inode.
struct FileStamp {
  size_t name = 0;  // the name's hash
  int error = 0;    // errno of stat, 0 when it succeeded
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds

  static FileStamp of(const std::string& path) {
    FileStamp s;
    s.name = std::hash<std::string>{}(path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      s.error = errno;
      return s;
    }
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
  }
  bool operator==(const FileStamp&) const = default;
};

// Page names the thread may be behind by; add() waits beyond it.
constexpr size_t kPagesAhead = 64;

}  // namespace

struct BackgroundPdf::State {
  std::string pdfPath, title;
  std::unique_ptr<PdfDocument> doc;  // used by the thread until it ends
  std::thread thread;

  std::mutex mutex;
  std::condition_variable changed;  // a name handed, one taken, or the end asked for
  std::deque<std::string> waiting;  // handed, not yet taken
  size_t handed = 0, drawn = 0;     // pages
  bool ended = false;               // the thread has ended
  bool failed = false;              // it ended on an exception: finish() renders afresh
  bool ending = false;              // no more names: the thread ends when the queue is empty
  bool stopping = false;            // the thread ends at once

  // The thread's own, read by finish() after it ended.
  std::vector<FileStamp> stamps;  // of every page handed, in order

  void work() {
    struct Ended {
      State& s;
      ~Ended() {
        {
          const std::lock_guard<std::mutex> lock(s.mutex);
          s.ended = true;
        }
        s.changed.notify_all();
      }
    } markEnded{*this};
    // An exception (memory exhausted) ends the drawing, not the program: the
    // caller's thread renders the pages again at finish() and meets it there.
    try {
      draw();
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      failed = true;
    }
  }

  void draw() {
    size_t number = 0;
    for (;;) {
      std::string file;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || ending || !waiting.empty(); });
        if (stopping || waiting.empty()) return;
        file = std::move(waiting.front());
        waiting.pop_front();
      }
      changed.notify_all();
      // Stamped before reading: a change while or after it is read shows at finish().
      stamps.push_back(FileStamp::of(file));
      doc->addPage(file, ++number);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++drawn;
      }
      changed.notify_all();
    }
  }

  void stop() {
    if (!thread.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      waiting.clear();
    }
    changed.notify_all();
    thread.join();
  }
};

BackgroundPdf::BackgroundPdf(std::string pdfPath, std::string title) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.pdfPath = std::move(pdfPath);
  s.title = std::move(title);
  s.doc = std::make_unique<PdfDocument>(s.pdfPath, s.title);
  if (!s.doc->open()) return;  // finish() renders in the caller's thread, which tells why
  try {
    s.thread = std::thread([&s] { s.work(); });
  } catch (const std::system_error&) {
    s.doc.reset();  // no thread: finish() renders in the caller's thread
  }
}

BackgroundPdf::~BackgroundPdf() {
  state_->stop();
  state_->doc.reset();
}

const std::string& BackgroundPdf::pdfPath() const { return state_->pdfPath; }

void BackgroundPdf::add(const std::string& pageFile) {
  State& s = *state_;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.thread.joinable() || s.ending || s.stopping) return;
    s.changed.wait(lock, [&] { return s.ended || s.waiting.size() < kPagesAhead; });
    if (s.ended) return;
    s.waiting.push_back(pageFile);
    ++s.handed;
  }
  s.changed.notify_all();
}

void BackgroundPdf::wait() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.ended || s.drawn == s.handed; });
}

PdfOutcome BackgroundPdf::finish(const std::vector<std::string>& pageFiles) {
  State& s = *state_;
  bool same = s.thread.joinable();
  if (same) {
    {
      const std::lock_guard<std::mutex> lock(s.mutex);
      s.ending = true;
    }
    s.changed.notify_all();
    s.thread.join();
    same = !s.failed && s.doc && s.doc->open() && s.stamps.size() == pageFiles.size();
    for (size_t i = 0; same && i < pageFiles.size(); ++i) same = s.stamps[i] == FileStamp::of(pageFiles[i]);
  }
  if (same) {
    PdfOutcome out = s.doc->complete();
    s.doc.reset();
    if (out.written) return out;
  }
  s.doc.reset();
  return renderPdf(pageFiles, s.pdfPath, s.title);
}

}  // namespace platform
