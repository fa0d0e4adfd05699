// A report field: a fixed-width text holding a number written through its
// picture. Storing a value rounds it to the picture's decimals; reading the
// field back gives the rounded number, so later steps work with the figure
// as stored. A field that was never stored is blank and reads back as 0.
#pragma once

#include <string>
#include <string_view>

#include "host/decimal.h"
#include "host/number_text.h"

namespace host {

class ReportField {
 public:
  explicit ReportField(Picture picture) : picture_(picture), text_(static_cast<size_t>(picture.width), ' ') {}

  ReportField& operator=(double value) {
    text_ = formatPicture(value, picture_);
    return *this;
  }
  // The stored number.
  double value() const { return readPicture(text_); }
  // The stored number as a decimal (exact, for decimal arithmetic); read as
  // value() reads it, blanks and thousands commas ignored.
  Decimal decimal() const {
    std::string plain;
    for (char c : text_)
      if (c != ' ' && c != ',') plain.push_back(c);
    const auto d = Decimal::parse(plain);
    return d ? *d : Decimal();
  }
  // The stored text, at its full width.
  std::string_view text() const { return text_; }
  const Picture& picture() const { return picture_; }
  void clearText() { text_.assign(static_cast<size_t>(picture_.width), ' '); }

 private:
  Picture picture_;
  std::string text_;
};

}  // namespace host
