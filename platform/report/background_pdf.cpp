#include "platform/report/background_pdf.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/report/pdf_join.h"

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

// Pages of a part, when the pages are drawn on several threads: the parts
// joined at the end are few, each with its own copy of the fonts.
constexpr size_t kPartPages = 128;

// Drawing threads: one fewer than the cores, at least two and at most four
// (one on a machine of one core, where the whole PDF is one part, as cairo
// writes it).
size_t drawingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 1 : std::clamp<size_t>(cores - 1, 2, 4);
}

}  // namespace

struct BackgroundPdf::State {
  // Consecutive pages drawn into one PDF by one thread.
  struct Part {
    size_t first = 1;                // the number of its first page
    std::vector<std::string> files;  // handed so far
    bool closed = false;             // no more pages come to it
    bool done = false;               // drawn and ended
    // The drawing thread's, read once it has ended.
    std::vector<FileStamp> stamps;  // of every page drawn, in order
    std::string pdf;                // its bytes, once ended well
    PdfOutcome out;                 // its pages, problems, and why it failed
  };

  // With `threadCount` drawing threads (none: the caller's thread draws
  // every page at the end); with fewer than two, the PDF is one part.
  State(std::string path, std::string name, size_t threadCount)
      : pdfPath(std::move(path)),
        title(std::move(name)),
        threadsWanted(threadCount),
        partPages(threadCount > 1 ? kPartPages : SIZE_MAX),
        pagesAhead(threadCount > 1 ? kPartPages * threadCount : 64),
        join(pdfPath) {}

  std::string pdfPath, title;
  const size_t threadsWanted, partPages;
  const size_t pagesAhead;  // handed and not drawn, beyond which hand() waits
  std::vector<std::thread> threads;

  std::mutex joinMutex;  // held while parts are appended to the PDF, in order
  PdfJoin join;
  size_t joined = 0;  // parts appended (under `mutex`)

  std::mutex mutex;
  std::condition_variable changed;  // a page handed, one drawn, a part ended, or the end asked for
  std::deque<Part> parts;           // in page order; references stay valid as parts are added
  size_t handed = 0, drawn = 0;     // pages
  size_t taken = 0;                 // parts a thread has taken
  size_t running = 0;               // drawing threads not ended
  bool failed = false;              // a thread ended on an exception, or a part could not be drawn
  bool ending = false;              // no more pages: the threads end when their parts are drawn
  bool stopping = false;            // the threads end at once

  void start() {
    for (size_t t = 0; t < threadsWanted; ++t) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++running;
      }
      try {
        threads.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> lock(mutex);
        --running;
        break;  // the parts of the missing threads are drawn by the caller's thread at the end
      }
    }
  }

  // A drawing thread: takes the next part no thread has taken, draws it,
  // and so on until the end.
  void work() {
    struct Ended {
      State& s;
      ~Ended() {
        {
          const std::lock_guard<std::mutex> lock(s.mutex);
          --s.running;
        }
        s.changed.notify_all();
      }
    } markEnded{*this};
    // An exception (memory exhausted) ends the drawing, not the program: the
    // caller's thread draws the part again at the end and meets it there.
    try {
      for (;;) {
        Part* part = nullptr;
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stopping || ending || taken < parts.size(); });
          if (stopping || taken == parts.size()) return;
          part = &parts[taken++];
        }
        if (!draw(*part)) return;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      failed = true;
    }
  }

  // Draws the part's pages as they are handed, and ends it once it is
  // closed; false when stopped, or when the part could not be drawn.
  bool draw(Part& part) {
    PdfDocument doc(title);
    {
      const std::lock_guard<std::mutex> lock(mutex);
      part.stamps.clear();  // drawn again after a thread that failed
    }
    for (size_t i = 0;; ++i) {
      std::string file;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || i < part.files.size() || part.closed; });
        if (stopping) return false;
        if (i == part.files.size()) break;
        file = part.files[i];
      }
      // Stamped before reading: a change while or after it is read shows at finish().
      const FileStamp stamp = FileStamp::of(file);
      doc.addPage(file, part.first + i);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        part.stamps.push_back(stamp);
        ++drawn;
      }
      changed.notify_all();
    }
    const bool ended = doc.open() && doc.complete();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      part.out = std::move(doc.outcome());
      if (ended) part.pdf = std::move(doc.bytes());
      part.done = ended;
      if (!ended) failed = true;
    }
    changed.notify_all();
    if (ended) joinReady();
    return ended;
  }

  // Appends to the PDF the parts ended, in order, as far as they go.
  void joinReady() {
    const std::lock_guard<std::mutex> appending(joinMutex);
    for (;;) {
      std::string pdf;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (joined == parts.size() || !parts[joined].done) return;
        pdf = std::move(parts[joined].pdf);
        ++joined;
      }
      join.append(std::move(pdf));  // a failure is kept by the join
    }
  }

  void hand(const std::string& file) {
    std::unique_lock<std::mutex> lock(mutex);
    if (ending || stopping) return;
    // Far behind: wait until the threads have drawn what each has in hand.
    if (running > 0) changed.wait(lock, [&] { return running == 0 || handed - drawn < pagesAhead; });
    if (parts.empty() || parts.back().closed) {
      parts.emplace_back();
      parts.back().first = handed + 1;
    }
    Part& part = parts.back();
    part.files.push_back(file);
    part.closed = part.files.size() == partPages;
    ++handed;
    lock.unlock();
    changed.notify_all();
  }

  // No more pages: waits for the threads to draw and end every part; what
  // they did not end (no thread, or one that failed) is drawn in this thread.
  void end() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (parts.empty()) parts.emplace_back();  // a PDF holds at least one page
      for (Part& p : parts) p.closed = true;
      ending = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (Part& p : parts)
      if (!p.done && !draw(p)) return;
  }

  // The parts written as the PDF. Parts that cairo wrote otherwise than
  // they can be joined give the PDF drawn as one part (which is written as
  // it is), in this thread.
  PdfOutcome write(const std::vector<std::string>& pageFiles) {
    PdfOutcome out;
    for (Part& p : parts) {
      out.pages += p.out.pages;
      for (std::string& problem : p.out.problems) out.problems.push_back(std::move(problem));
      if (!p.done) {
        out.error = p.out.error;
        return out;
      }
    }
    joinReady();
    out.written = join.complete();
    if (out.written) return out;
    if (join.refused()) {
      join.drop();
      State onePart(pdfPath, title, 0);
      for (const std::string& file : pageFiles) onePart.hand(file);
      onePart.end();
      return onePart.write(pageFiles);
    }
    out.error = join.error();
    return out;
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

BackgroundPdf::BackgroundPdf(std::string pdfPath, std::string title) {
  state_ = std::make_unique<State>(std::move(pdfPath), std::move(title), drawingThreads());
  state_->start();
}

BackgroundPdf::~BackgroundPdf() { state_->stop(); }

const std::string& BackgroundPdf::pdfPath() const { return state_->pdfPath; }

void BackgroundPdf::add(const std::string& pageFile) { state_->hand(pageFile); }

void BackgroundPdf::wait() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.running == 0 || s.drawn == s.handed; });
}

PdfOutcome BackgroundPdf::complete(const std::vector<std::string>& pageFiles) {
  state_->end();
  return state_->write(pageFiles);
}

PdfOutcome BackgroundPdf::finish(const std::vector<std::string>& pageFiles) {
  State& s = *state_;
  s.end();
  bool same = !s.failed;
  size_t page = 0;
  for (size_t n = 0; same && n < s.parts.size(); ++n)
    for (const FileStamp& stamp : s.parts[n].stamps) {
      same = page < pageFiles.size() && stamp == FileStamp::of(pageFiles[page]);
      ++page;
      if (!same) break;
    }
  if (same && page == pageFiles.size()) {
    PdfOutcome out = s.write(pageFiles);
    if (out.written) return out;
  }
  s.join.drop();
  return renderPdf(pageFiles, s.pdfPath, s.title);
}

PdfOutcome renderPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath, const std::string& title) {
  BackgroundPdf pdf(pdfPath, title);
  for (const std::string& file : pageFiles) pdf.add(file);
  return pdf.complete(pageFiles);
}

}  // namespace platform
