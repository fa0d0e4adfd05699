// A PostgreSQL array literal built from texts and numbers, for one
// statement over many rows (unnest($1::text[]), = ANY($1::bpchar[])),
// bound as one parameter, never part of the statement's text.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace platform {

// A PostgreSQL array literal of texts: each element quoted, its quotes and
// backslashes escaped (the only characters special inside quotes).
class ArrayText {
 public:
  ArrayText() : text_("{") {}
  void add(std::string_view element) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    // Most elements have no special character: copied whole.
    if (std::none_of(element.begin(), element.end(), [](char c) { return c == '"' || c == '\\'; })) {
      text_.append(element.data(), element.size());
    } else {
      for (const char c : element) {
        if (c == '"' || c == '\\') text_ += '\\';
        text_ += c;
      }
    }
    text_ += '"';
  }
  void add(double v) {
    if (std::isnan(v)) return add(std::string_view("NaN"));
    if (std::isinf(v)) return add(std::string_view(v > 0 ? "Infinity" : "-Infinity"));
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back the same
    add(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
  }
  // An absent value.
  void addNull() {
    if (text_.size() > 1) text_ += ',';
    text_ += "NULL";
  }
  std::string done() && { return std::move(text_) + "}"; }

 private:
  std::string text_;
};

}  // namespace platform
