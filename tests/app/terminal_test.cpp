// `retefuente run` on a real terminal, a pseudo-terminal the test opens:
// the questions are asked there, the progress line shows the employees done
// of the selected ones and stays within the terminal's width, and "todos"
// answers "Sigue Mostrando?" for the rest of the run.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "host/utf8_text.h"
#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

// The command running on a pseudo-terminal of `columns` columns, in `folder`.
class Terminal {
 public:
  Terminal(const Folder& folder, std::vector<std::string> args, unsigned short columns) {
    std::string binary = RETEFUENTE_BINARY;
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = folder.path().string();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) ::close(master_);
  }

  // Reads what the command shows until `text` is shown, the command ends or
  // a minute passes; whether `text` was shown.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (screen_.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !readSome()) return false;
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Reads to the end and returns the exit status.
  int finish() {
    while (readSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& screen() const { return screen_; }

 private:
  bool readSome() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 60'000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the command closed the terminal
    screen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  size_t seen_ = 0;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Terminal, ProgressShowsTheCountAndTodosAnswersForTheRestOfTheRun) {
  Folder f;
  for (const char* db : {"a.db", "b.db"}) ASSERT_EQ(f.run({"demo", db, "--empleados", "12"}).status, 0);
  const std::vector<std::string> period = {"--desde",   "2013-12-01", "--hasta",  "2014-11-30", "--ano",        "2014",
                                           "--destino", "Pantalla",   "--salida", "r",          "--no-imprimir"};
  std::vector<std::string> args = {"run", "a.db"};
  args.insert(args.end(), period.begin(), period.end());
  Terminal t(f, args, 60);
  const std::string prompt = "todos: sí, sin volver a preguntar; Enter = sí): ";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screen();
  t.type("todos\n");
  EXPECT_EQ(t.finish(), 0) << t.screen();

  const std::string& screen = t.screen();
  EXPECT_EQ(count(screen, "[Sigue Mostrando?]"), 1u) << screen;
  EXPECT_EQ(count(screen, prompt), 1u) << screen;
  EXPECT_NE(screen.find("(sí / no: termina la traza por el resto de la corrida / todos"), std::string::npos);
  EXPECT_NE(screen.find("Generando Reporte: 1 de 12 empleados"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Vista previa del reporte: r.pdf"), std::string::npos) << screen;
  // Every piece the carriage returns and line breaks leave stays within the
  // 60 columns (a longer one would wrap, and the next return would not go
  // back to its start).
  size_t start = 0;
  for (size_t i = 0; i <= screen.size(); ++i) {
    if (i < screen.size() && screen[i] != '\r' && screen[i] != '\n') continue;
    const std::string piece = screen.substr(start, i - start);
    if (piece.rfind("Generando Reporte", 0) == 0 || piece.find_first_not_of(' ') == std::string::npos) {
      EXPECT_LT(host::utf8::characterCount(piece), 60u) << piece;
    }
    start = i + 1;
  }

  // "todos" is yes for every employee: the trace is the one a run answered
  // "si" in advance writes.
  std::vector<std::string> reference = {"run", "b.db", "--sigue-mostrando", "si"};
  reference.insert(reference.end(), period.begin(), period.end());
  ASSERT_EQ(f.run(reference).status, 0);
  const std::string traced = "SELECT count(*) FROM RRU";
  EXPECT_EQ(Db(f / "a.db").value(traced), Db(f / "b.db").value(traced));
  EXPECT_NE(Db(f / "a.db").value(traced), "0");
}

}  // namespace
