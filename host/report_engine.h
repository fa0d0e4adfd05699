// What the procedure needs of the host's report engine and printer.
//
// A report is declared once, as data: bands placed on the page and controls
// placed in their bands, in thousandths of an inch, each control with its
// alignment, its font and the text it shows when its band prints. The engine
// lays detail bands into the body, starts a new page (with its header) when
// the body is full, renders every finished page to a page image file and
// appends the file's name to the page queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class Align { Left, Center, Right };

// Font styles as the host numbers them: a weight (400 normal, 700 bold)
// plus flags.
inline constexpr int32_t kFontItalic = 0x1000;
inline constexpr int32_t kFontUnderline = 0x2000;
inline constexpr int32_t kFontStrikeout = 0x4000;

struct Font {
  std::string typeface = "Arial";
  int32_t size = 7;     // points
  int32_t color = 0;    // 0x00BBGGRR
  int32_t style = 400;  // weight plus flags
};

struct Control {
  int x = 0, y = 0, width = 0, height = 0;  // relative to the band
  Align align = Align::Left;
  std::optional<Font> font;  // the report's font when not set
  // The text shown when the band prints; `page` is the current page number.
  std::function<std::string(int page)> text;
};

struct Band {
  int x = 0, y = 0, width = 0, height = 0;  // relative to the page (height only, for detail bands)
  std::vector<Control> controls;
};

struct ReportLayout {
  std::string title;  // the report's title, also the title of the document made of its pages
  int pageWidth = 11000, pageHeight = 8500;
  Font font;
  Band body;        // where detail bands are laid
  Band pageHeader;  // printed at the top of every page
  Band detail;      // one per printed detail line
  Band pageFooter;  // printed at the foot of every page
};

class ReportEngine {
 public:
  virtual ~ReportEngine() = default;
  // Opens the report; no page has started yet.
  virtual void open(ReportLayout layout) = 0;
  // Sets the font of every control of the open report.
  virtual void setFont(const Font& font) = 0;
  // Turns the report to landscape with the given body height.
  virtual void setLandscape(int bodyHeight) = 0;
  // From now on every finished page becomes a page image in the page queue.
  virtual void directToPageQueue() = 0;
  // Prints the detail band with the current values of its controls,
  // starting a page first when needed.
  virtual void printDetail() = 0;
  // Ends the last page, so that the page queue holds every page.
  virtual void endReport() = 0;
  // The page image files, in page order.
  virtual const std::vector<std::string>& pageQueue() const = 0;
  // Shows the preview of the page queue; true when the user asked to print.
  virtual bool preview() = 0;
  // Closing the report will send its pages to the printer.
  virtual void markForPrint() = 0;
  // Closes the report: prints when marked, else discards the pages.
  virtual void close() = 0;
  // Removes the page image files and empties the queue.
  virtual void emptyPageQueue() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::string device() const = 0;
  virtual void setDevice(std::string_view name) = 0;
  virtual void setPrintToFile(bool on) = 0;
  virtual void setPrintFileName(std::string_view path) = 0;
  virtual void setCopies(int copies) = 0;
};

}  // namespace host
