// Reading the report's files back with tools that are not ours:
// pdftotext (poppler) for PDFs and libwmf's wmf2svg for page images, plus a
// temporary folder that removes itself.
//
// wmf2svg needs a font for every face it meets; it is given a Ghostscript
// font map that points the standard PostScript faces at the Liberation
// fonts, so that it works whether or not the URW fonts are installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace readers {

inline std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Runs a command; its standard output, and its exit status in `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/retefuente-out-XXXXXX";
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The PDF's text, laid out as on the page (pages separated by form feeds).
inline std::string pdfText(const std::string& pdf, int* status = nullptr) {
  return run("pdftotext -layout " + quote(pdf) + " - 2>&1", status);
}

// The PDF's words with their boxes, in points: "xMin yMin xMax yMax word" lines.
struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
  int page;
};
inline std::vector<Word> pdfWords(const std::string& pdf) {
  const std::string html = run("pdftotext -bbox " + quote(pdf) + " - 2>/dev/null");
  std::vector<Word> words;
  int page = 0;
  std::istringstream in(html);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) ++page;
    const size_t w = line.find("<word ");
    if (w == std::string::npos) continue;
    Word word{};
    word.page = page;
    auto attr = [&](const char* name) {
      const size_t at = line.find(std::string(name) + "=\"");
      return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + std::strlen(name) + 2);
    };
    word.xMin = attr("xMin");
    word.yMin = attr("yMin");
    word.xMax = attr("xMax");
    word.yMax = attr("yMax");
    const size_t open = line.find('>', w);
    const size_t close = line.find("</word>");
    if (open != std::string::npos && close != std::string::npos) word.text = line.substr(open + 1, close - open - 1);
    words.push_back(word);
  }
  return words;
}

// The page count that pdfinfo reports.
inline int pdfPages(const std::string& pdf) {
  const std::string info = run("pdfinfo " + quote(pdf) + " 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

struct FontMapFile {
  std::string path;
  FontMapFile() {
    // Beside the test programs, one per test process, removed at its end.
    path = std::filesystem::path(RETEFUENTE_BINARY).parent_path().string() + "/wmf2svg-Fontmap-" +
           std::to_string(::getpid());
    const std::string l = "/usr/share/fonts/truetype/liberation/";
    std::ofstream out(path);
    const char* map[][2] = {
        {"Helvetica", "LiberationSans-Regular"},        {"Helvetica-Bold", "LiberationSans-Bold"},
        {"Helvetica-Oblique", "LiberationSans-Italic"}, {"Helvetica-BoldOblique", "LiberationSans-BoldItalic"},
        {"Times-Roman", "LiberationSerif-Regular"},     {"Times-Bold", "LiberationSerif-Bold"},
        {"Times-Italic", "LiberationSerif-Italic"},     {"Times-BoldItalic", "LiberationSerif-BoldItalic"},
        {"Courier", "LiberationMono-Regular"},          {"Courier-Bold", "LiberationMono-Bold"},
        {"Courier-Oblique", "LiberationMono-Italic"},   {"Courier-BoldOblique", "LiberationMono-BoldItalic"},
    };
    for (const auto& m : map) out << "/" << m[0] << " (" << l << m[1] << ".ttf) ;\n";
  }
  ~FontMapFile() { std::remove(path.c_str()); }
};

inline const std::string& wmfFontMap() {
  static const FontMapFile file;
  return file.path;
}

// The page image as SVG by wmf2svg; `status` 0 when it converted it. The SVG
// holds the texts in Latin-1, as the metafile does.
inline std::string wmfSvg(const std::string& wmf, int* status) {
  const std::string svg = wmf + ".svg";
  int st = -1;
  run("wmf2svg --wmf-gs-fontmap=" + quote(wmfFontMap()) + " -o " + quote(svg) + " " + quote(wmf) + " 2>&1", &st);
  *status = st;
  std::string out = fileBytes(svg);
  std::remove(svg.c_str());
  return out;
}

// The texts of an SVG written by wmf2svg, in order (Latin-1 bytes).
inline std::vector<std::string> svgTexts(const std::string& svg) {
  std::vector<std::string> texts;
  size_t at = 0;
  while ((at = svg.find("<text", at)) != std::string::npos) {
    const size_t open = svg.find("\n\t>", at);
    const size_t close = svg.find("</text>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    texts.push_back(svg.substr(open + 3, close - open - 3));
    at = close;
  }
  return texts;
}

// The x of each text of an SVG written by wmf2svg (its transform's
// translation), in the SVG's pixels.
inline std::vector<double> svgTextXs(const std::string& svg) {
  std::vector<double> xs;
  size_t at = 0;
  while ((at = svg.find("matrix(", at)) != std::string::npos) {
    double m[6] = {};
    if (std::sscanf(svg.c_str() + at, "matrix(%lf %lf %lf %lf %lf %lf)", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 6)
      xs.push_back(m[4]);
    ++at;
  }
  return xs;
}

}  // namespace readers
