// The preview PDF drawn on a thread of its own while the pages are made:
// what finish() gives is what rendering the page images at that moment
// gives, whatever the thread had already read.
#include "platform/report/background_pdf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/wmf_writer.h"
#include "tests/output/readers.h"

namespace {

using ::testing::HasSubstr;

// Page images "page 1", "page 2", ... in `dir`.
std::vector<std::string> pageImages(const readers::TempDir& dir, int n) {
  std::vector<std::string> files;
  for (int i = 1; i <= n; ++i) {
    platform::wmf::PageWriter page(11000, 8500);
    page.text(1000, 1000, host::Align::Left, host::Font{}, "page " + std::to_string(i));
    files.push_back(dir / ("page" + std::to_string(i) + ".wmf"));
    std::string error;
    EXPECT_TRUE(page.writeFile(files.back(), error)) << error;
  }
  return files;
}

TEST(BackgroundPdf, APageChangedAfterItWasDrawnIsRenderedAsItIsNow) {
  struct Case {
    const char* name;
    void (*change)(const std::string& page);
    int pages;
    const char* shown;  // the text of the second page in the PDF
  };
  const Case cases[] = {
      {"cut short", [](const std::string& p) { std::filesystem::resize_file(p, 30); }, 2, "page 3"},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, 2, "page 3"},
      {"written again",
       [](const std::string& p) {
         platform::wmf::PageWriter page(11000, 8500);
         page.text(1000, 1000, host::Align::Left, host::Font{}, "page two, again");
         std::string error;
         EXPECT_TRUE(page.writeFile(p, error)) << error;
       },
       3, "page two, again"},
  };
  for (const Case& c : cases) {
    readers::TempDir dir;
    const std::vector<std::string> files = pageImages(dir, 3);
    platform::BackgroundPdf pdf(dir / "rep.pdf", "title");
    for (const std::string& f : files) pdf.add(f);
    pdf.wait();
    c.change(files[1]);
    const platform::PdfOutcome out = pdf.finish(files);
    ASSERT_TRUE(out.written) << c.name << ": " << out.error;
    EXPECT_EQ(c.pages, out.pages) << c.name;
    EXPECT_EQ(c.pages == 3 ? 0u : 1u, out.problems.size()) << c.name;
    const std::string text = readers::pdfText(dir / "rep.pdf");
    EXPECT_THAT(text, HasSubstr(c.shown)) << c.name << ": " << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "rep.pdf.part")) << c.name;
  }
}

TEST(BackgroundPdf, PagesThatAreNotTheOnesHandedAreRenderedAsGiven) {
  readers::TempDir dir;
  const std::vector<std::string> files = pageImages(dir, 3);
  platform::BackgroundPdf pdf(dir / "rep.pdf", "title");
  pdf.add(files[0]);
  pdf.add(files[2]);
  pdf.wait();
  const platform::PdfOutcome out = pdf.finish(files);
  ASSERT_TRUE(out.written) << out.error;
  EXPECT_EQ(3, out.pages);
  EXPECT_THAT(readers::pdfText(dir / "rep.pdf"), HasSubstr("page 2"));
}

TEST(BackgroundPdf, AReportOfSeveralPartsKeepsItsPagesInOrderAndShowsALaterPageAsItIsNow) {
  readers::TempDir dir;
  const std::vector<std::string> files = pageImages(dir, 300);
  platform::BackgroundPdf pdf(dir / "rep.pdf", "title");
  for (const std::string& f : files) pdf.add(f);
  pdf.wait();
  platform::wmf::PageWriter again(11000, 8500);
  again.text(1000, 1000, host::Align::Left, host::Font{}, "page 200, again");
  std::string error;
  ASSERT_TRUE(again.writeFile(files[199], error)) << error;
  const platform::PdfOutcome out = pdf.finish(files);
  ASSERT_TRUE(out.written) << out.error;
  EXPECT_EQ(300, out.pages);
  const std::string text = readers::pdfText(dir / "rep.pdf");
  size_t at = 0;
  for (int i = 1; i <= 300; ++i) {
    const std::string shown = i == 200 ? "page 200, again" : "page " + std::to_string(i) + "\n";
    const size_t found = text.find(shown, at);
    ASSERT_NE(std::string::npos, found) << shown;
    at = found + shown.size();
  }
  int status = -1;
  const std::string check = readers::run("qpdf --check " + readers::quote(dir / "rep.pdf") + " 2>&1", &status);
  EXPECT_EQ(0, status) << check;
}

TEST(BackgroundPdf, ARendererDroppedBeforeItsEndLeavesTheOlderPdfAsItWas) {
  readers::TempDir dir;
  const std::vector<std::string> files = pageImages(dir, 3);
  std::ofstream(dir / "rep.pdf") << "older";
  {
    platform::BackgroundPdf pdf(dir / "rep.pdf", "title");
    for (const std::string& f : files) pdf.add(f);
  }
  EXPECT_EQ("older", readers::fileBytes(dir / "rep.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "rep.pdf.part"));
}

}  // namespace
