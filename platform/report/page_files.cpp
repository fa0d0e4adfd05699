#include "platform/report/page_files.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/texts/texts.h"

namespace platform {
namespace {

// Pages the thread may be behind by; write() waits beyond it.
constexpr size_t kPagesBehind = 8;

}  // namespace

struct PageFiles::State {
  struct Page {
    wmf::PageWriter page;
    std::string path;
  };

  explicit State(std::function<void(const std::string&)> done) : written(std::move(done)) {}

  std::function<void(const std::string&)> written;
  std::thread thread;

  std::mutex mutex;
  std::condition_variable changed;  // a page handed or written, or the end asked for
  std::deque<Page> waiting;         // handed, not yet taken
  size_t handed = 0, finished = 0;  // pages
  std::vector<Failure> failures;    // since the last settle()
  bool ending = false;

  // Writes one page and tells of it. Memory exhausted on the way counts
  // as a page that could not be written, and the pages after it go on.
  void writeOne(Page& p) {
    std::string error;
    bool ok = false;
    try {
      ok = p.page.writeFile(p.path, error);
      written(p.path);
    } catch (const std::bad_alloc&) {
      ok = false;
      error = texts::systemError(ENOMEM);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (!ok) failures.push_back({p.path, error});
  }

  void work() {
    for (;;) {
      Page p{wmf::PageWriter(0, 0), {}};
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ending || !waiting.empty(); });
        if (waiting.empty()) return;
        p = std::move(waiting.front());
        waiting.pop_front();
      }
      changed.notify_all();
      writeOne(p);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++finished;
      }
      changed.notify_all();
    }
  }
};

PageFiles::PageFiles(std::function<void(const std::string&)> written)
    : state_(std::make_unique<State>(std::move(written))) {
  try {
    state_->thread = std::thread([s = state_.get()] { s->work(); });
  } catch (const std::system_error&) {
    // No thread: each page is written when it is handed.
  }
}

PageFiles::~PageFiles() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.ending = true;
  }
  s.changed.notify_all();
  s.thread.join();
}

void PageFiles::write(wmf::PageWriter page, std::string path) {
  State& s = *state_;
  State::Page p{std::move(page), std::move(path)};
  if (!s.thread.joinable()) {
    s.writeOne(p);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return s.waiting.size() < kPagesBehind; });
    s.waiting.push_back(std::move(p));
    ++s.handed;
  }
  s.changed.notify_all();
}

std::vector<PageFiles::Failure> PageFiles::settle() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.finished == s.handed; });
  std::vector<Failure> out;
  out.swap(s.failures);
  return out;
}

}  // namespace platform
