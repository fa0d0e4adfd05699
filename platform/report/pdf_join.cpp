#include "platform/report/pdf_join.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/texts/report.h"
#include "platform/texts/texts.h"

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One token of a PDF object outside its stream: where it starts and ends.
struct Token {
  size_t begin = 0, end = 0;
};

// Reads the tokens of the PDF text `s` from `at`: numbers, names, strings,
// delimiters and keywords, skipping blanks and comments.
class Tokens {
 public:
  Tokens(std::string_view s, size_t at) : s_(s), at_(at) {}

  // The next token; false at the end of the text or on a string not closed.
  bool next(Token& t) {
    while (at_ < s_.size()) {
      if (isSpace(s_[at_])) {
        ++at_;
      } else if (s_[at_] == '%') {
        while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
    if (at_ >= s_.size()) return false;
    t.begin = at_;
    const char c = s_[at_];
    if (c == '(') {
      int depth = 0;
      for (; at_ < s_.size(); ++at_) {
        if (s_[at_] == '\\') {
          ++at_;
        } else if (s_[at_] == '(') {
          ++depth;
        } else if (s_[at_] == ')' && --depth == 0) {
          break;
        }
      }
      if (at_ >= s_.size()) return false;
      ++at_;
    } else if ((c == '<' || c == '>') && at_ + 1 < s_.size() && s_[at_ + 1] == c) {
      at_ += 2;
    } else if (c == '<') {
      at_ = s_.find('>', at_);
      if (at_ == std::string_view::npos) return false;
      ++at_;
    } else if (c == '[' || c == ']' || c == '{' || c == '}') {
      ++at_;
    } else {
      ++at_;  // a name's slash, or the first character of a number or keyword
      while (at_ < s_.size() && !isSpace(s_[at_]) && !isDelimiter(s_[at_])) ++at_;
    }
    t.end = at_;
    return true;
  }
  std::string_view text(const Token& t) const { return s_.substr(t.begin, t.end - t.begin); }
  size_t at() const { return at_; }

 private:
  std::string_view s_;
  size_t at_;
};

uint64_t number(std::string_view digits) {
  uint64_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<uint64_t>(c - '0');
  return n;
}

// A dictionary's entries at its top level: each key's value, as text (a
// reference "N G R" as its object number in `ref`).
struct Entry {
  std::string_view value;
  uint32_t ref = 0;
  std::vector<uint32_t> refs;  // of an array of references
};

// The dictionary that starts at `at`; false when there is none there.
bool readDictionary(std::string_view s, size_t at, std::map<std::string, Entry, std::less<>>& entries) {
  Tokens tokens(s, at);
  Token t;
  if (!tokens.next(t) || tokens.text(t) != "<<") return false;
  std::vector<Token> value;
  std::string key;
  int depth = 0;
  auto keep = [&] {
    if (key.empty()) return;
    Entry e;
    if (!value.empty()) e.value = s.substr(value.front().begin, value.back().end - value.front().begin);
    if (value.size() == 3 && tokens.text(value[2]) == "R") e.ref = static_cast<uint32_t>(number(tokens.text(value[0])));
    for (size_t i = 0; i + 2 < value.size(); ++i)
      if (tokens.text(value[i + 2]) == "R") e.refs.push_back(static_cast<uint32_t>(number(tokens.text(value[i]))));
    entries[key] = e;
    key.clear();
    value.clear();
  };
  while (tokens.next(t)) {
    const std::string_view x = tokens.text(t);
    if (depth == 0 && x == ">>") {
      keep();
      return true;
    }
    if (depth == 0 && x[0] == '/' && (key.empty() || !value.empty())) {
      keep();
      key = std::string(x);
      continue;
    }
    if (x == "<<" || x == "[") ++depth;
    if (x == ">>" || x == "]") --depth;
    value.push_back(t);
  }
  return false;
}

// What the joining needs of a part: where each object lies, its catalogue,
// page tree, pages and information dictionary.
struct Part {
  std::vector<uint64_t> offsets;  // by object number; 0 = not in use
  uint64_t xref = 0;
  uint32_t root = 0, info = 0, pages = 0;
  std::vector<uint32_t> kids;
};

// The offset of object `n` if it is "n 0 obj"; what follows it in `body`.
bool objectAt(std::string_view s, uint64_t offset, uint32_t n, size_t& body) {
  Tokens tokens(s, offset);
  Token a, b, c;
  if (!tokens.next(a) || !tokens.next(b) || !tokens.next(c)) return false;
  if (tokens.text(a) != std::to_string(n) || tokens.text(b) != "0" || tokens.text(c) != "obj") return false;
  body = tokens.at();
  return true;
}

// Reads the part's cross-reference table and trailer; false when the part
// is not laid out so.
bool readPart(std::string_view s, Part& p) {
  const size_t start = s.rfind("startxref");
  if (start == std::string_view::npos) return false;
  Tokens tail(s, start + 9);
  Token t;
  if (!tail.next(t) || !isDigits(tail.text(t))) return false;
  p.xref = number(tail.text(t));
  if (p.xref >= s.size() || s.substr(p.xref, 4) != "xref") return false;
  size_t at = p.xref + 4;
  for (;;) {
    Tokens section(s, at);
    Token first, count;
    if (!section.next(first)) return false;
    if (section.text(first) == "trailer") {
      at = section.at();
      break;
    }
    if (!section.next(count) || !isDigits(section.text(first)) || !isDigits(section.text(count))) return false;
    const uint64_t from = number(section.text(first)), n = number(section.text(count));
    size_t line = section.at();
    while (line < s.size() && isSpace(s[line])) ++line;
    if (from > 10000000 || n > 10000000 || line + n * 20 > s.size()) return false;
    if (p.offsets.size() < from + n) p.offsets.resize(from + n, 0);
    for (uint64_t i = 0; i < n; ++i, line += 20) {
      const std::string_view entry = s.substr(line, 20);
      if (!isDigits(entry.substr(0, 10)) || entry[10] != ' ' || !isDigits(entry.substr(11, 5)) || entry[16] != ' ')
        return false;
      if (entry[17] == 'n' && number(entry.substr(11, 5)) == 0)
        p.offsets[from + i] = number(entry.substr(0, 10));
      else if (entry[17] != 'f')
        return false;
    }
    at = line;
  }
  std::map<std::string, Entry, std::less<>> trailer;
  if (!readDictionary(s, at, trailer)) return false;
  for (const auto& [key, e] : trailer)
    if (key != "/Size" && key != "/Root" && key != "/Info" && key != "/ID") return false;
  if (!trailer.count("/Root")) return false;
  p.root = trailer["/Root"].ref;
  p.info = trailer.count("/Info") ? trailer["/Info"].ref : 0;
  auto used = [&](uint32_t n) { return n > 0 && n < p.offsets.size() && p.offsets[n] != 0; };
  if (!used(p.root) || (p.info != 0 && !used(p.info))) return false;

  // The catalogue holds its page tree only; the page tree its pages only.
  size_t body = 0;
  std::map<std::string, Entry, std::less<>> catalog, tree;
  if (!objectAt(s, p.offsets[p.root], p.root, body) || !readDictionary(s, body, catalog)) return false;
  for (const auto& [key, e] : catalog)
    if (!(key == "/Type" && e.value == "/Catalog") && key != "/Pages") return false;
  p.pages = catalog.count("/Pages") ? catalog["/Pages"].ref : 0;
  if (!used(p.pages) || !objectAt(s, p.offsets[p.pages], p.pages, body) || !readDictionary(s, body, tree)) return false;
  for (const auto& [key, e] : tree)
    if (!(key == "/Type" && e.value == "/Pages") && key != "/Kids" && key != "/Count") return false;
  p.kids = tree["/Kids"].refs;
  if (p.kids.empty() || std::to_string(p.kids.size()) != tree["/Count"].value) return false;
  for (uint32_t kid : p.kids)
    if (!used(kid) || kid == p.root || kid == p.pages) return false;
  return true;
}

}  // namespace

PdfJoin::PdfJoin(std::string pdfPath) : pdfPath_(std::move(pdfPath)), partial_(pdfPath_ + ".part") {}

PdfJoin::~PdfJoin() { drop(); }

bool PdfJoin::fail(std::string why, bool refused) {
  if (!failed_) {
    error_ = std::move(why);
    refused_ = refused;
  }
  failed_ = true;
  return false;
}

bool PdfJoin::put(const char* data, size_t size) {
  if (size == 0) return true;
  if (std::fwrite(data, 1, size, file_) != size) return fail(texts::systemError(errno), false);
  written_ += size;
  return true;
}

bool PdfJoin::startFile() {
  file_ = std::fopen(partial_.c_str(), "wb");
  if (file_ == nullptr) return fail(texts::systemError(errno), false);
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  offsets_.assign(2, 0);  // the page tree and the catalogue, written at the end
  return true;
}

bool PdfJoin::append(std::string part) {
  if (failed_) return false;
  ++parts_;
  if (parts_ == 1) {
    held_ = std::move(part);
    return true;
  }
  if (parts_ == 2) {
    if (!startFile()) return false;
    std::string first = std::move(held_);
    held_.clear();
    if (!copyObjects(first)) return false;
  }
  return copyObjects(part);
}

bool PdfJoin::copyObjects(const std::string& bytes) {
  const std::string_view s(bytes);
  Part p;
  if (!readPart(s, p)) return fail(texts::previewPartRefused(), true);
  if (written_ == 0) {
    // The first part's header: the version and the line of binary characters.
    uint64_t firstObject = p.xref;
    for (uint64_t o : p.offsets)
      if (o != 0) firstObject = std::min(firstObject, o);
    if (!put(bytes.data(), firstObject)) return false;
  }
  // The objects kept, numbered after those already written, in file order.
  std::vector<uint32_t> order;
  for (uint32_t n = 1; n < p.offsets.size(); ++n)
    if (p.offsets[n] != 0 && n != p.root && n != p.pages && (n != p.info || info_ == 0)) order.push_back(n);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return p.offsets[a] < p.offsets[b]; });
  std::vector<uint32_t> renumbered(p.offsets.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) renumbered[order[i]] = static_cast<uint32_t>(offsets_.size() + 1 + i);
  renumbered[p.pages] = 1;
  if (p.info != 0 && info_ == 0) info_ = renumbered[p.info];
  for (uint32_t kid : p.kids) kids_.push_back(renumbered[kid]);

  std::vector<uint64_t> ends;  // where each object may end: the next one's offset, or the table
  for (uint64_t o : p.offsets)
    if (o != 0) ends.push_back(o);
  ends.push_back(p.xref);
  std::sort(ends.begin(), ends.end());

  std::string text;
  for (uint32_t n : order) {
    const uint64_t offset = p.offsets[n];
    const uint64_t end = *std::upper_bound(ends.begin(), ends.end(), offset);
    size_t body = 0;
    if (!objectAt(s, offset, n, body)) return fail(texts::previewPartRefused(), true);
    // The object's text with every reference renumbered, up to its stream or its end.
    text = std::to_string(renumbered[n]) + " 0 obj";
    Tokens tokens(s.substr(0, end), body);
    Token t, first{}, second{};  // the whole numbers just before
    size_t copied = body;
    int numbers = 0;  // how many tokens just before were whole numbers (at most 2)
    bool stream = false, ended = false;
    while (tokens.next(t)) {
      const std::string_view x = tokens.text(t);
      if (x == "R" && numbers == 2) {
        const uint64_t target = number(tokens.text(first));
        if (target >= renumbered.size() || renumbered[target] == 0) return fail(texts::previewPartRefused(), true);
        text.append(s.substr(copied, first.begin - copied));
        text += std::to_string(renumbered[target]);
        copied = first.end;
        numbers = 0;
      } else if (x == "stream" || x == "endobj") {
        stream = x == "stream";
        ended = true;
        break;
      } else if (isDigits(x)) {
        if (numbers > 0) first = second;
        second = t;
        if (numbers == 0) first = t;
        numbers = std::min(numbers + 1, 2);
      } else {
        numbers = 0;
      }
    }
    if (!ended) return fail(texts::previewPartRefused(), true);
    // The rest as it is (a stream's data too), up to the end of the object.
    if (stream) {
      const size_t last = s.substr(0, end).rfind("endstream");
      if (last == std::string_view::npos || last < tokens.at()) return fail(texts::previewPartRefused(), true);
    }
    offsets_.push_back(written_);
    if (!put(text) || !put(bytes.data() + copied, end - copied)) return false;
  }
  return true;
}

bool PdfJoin::complete() {
  if (failed_) return false;
  if (parts_ == 1) {
    if (!startFile()) return false;
    if (!put(held_)) return false;
    held_.clear();
  } else {
    offsets_[0] = written_;
    std::string tree = "1 0 obj\n<< /Type /Pages\n   /Kids [";
    for (uint32_t kid : kids_) tree += " " + std::to_string(kid) + " 0 R";
    tree += " ]\n   /Count " + std::to_string(kids_.size()) + "\n>>\nendobj\n";
    if (!put(tree)) return false;
    offsets_[1] = written_;
    if (!put(std::string("2 0 obj\n<< /Type /Catalog\n   /Pages 1 0 R\n>>\nendobj\n"))) return false;
    const uint64_t xref = written_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (uint64_t o : offsets_) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(o));
      table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + "\n   /Root 2 0 R\n";
    if (info_ != 0) table += "   /Info " + std::to_string(info_) + " 0 R\n";
    table += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (!put(table)) return false;
  }
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) {
    ::unlink(partial_.c_str());
    return fail(texts::systemError(errno), false);
  }
  if (std::rename(partial_.c_str(), pdfPath_.c_str()) != 0) {
    ::unlink(partial_.c_str());
    return fail(texts::pdfNotRenamed(partial_, pdfPath_), false);
  }
  return true;
}

void PdfJoin::drop() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(partial_.c_str());
}

}  // namespace platform
