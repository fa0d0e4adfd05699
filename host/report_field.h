// A report field: a fixed-width text holding a number written through its
// picture. Storing a value rounds it to the picture's decimals; reading the
// field back gives the rounded number, so later steps work with the figure
// as stored. A field that was never stored is blank and reads back as 0.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "host/decimal.h"
#include "host/number_text.h"

namespace host {

class ReportField {
 public:
  explicit ReportField(Picture picture) : picture_(picture), text_(static_cast<size_t>(picture.width), ' ') {}

  ReportField& operator=(double value) {
    PictureFigure figure = pictureFigure(value, picture_);
    text_ = std::move(figure.text);
    value_ = figure.value;
    return *this;
  }
  // The stored number: the text read back (readPicture()), kept from when it
  // was stored.
  double value() const { return value_; }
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
  void clearText() {
    text_.assign(static_cast<size_t>(picture_.width), ' ');
    value_ = 0;
  }

 private:
  Picture picture_;
  std::string text_;
  double value_ = 0;
};

}  // namespace host
