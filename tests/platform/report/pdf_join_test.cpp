// The preview PDF made of parts drawn apart: the joined file is one PDF
// that tools not ours read whole (qpdf checks it, poppler reads its pages
// in order and its title), and a part that is not what cairo writes is
// refused without touching an older PDF of the same name.
#include "platform/report/pdf_join.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/pdf_document.h"
#include "platform/report/wmf_writer.h"
#include "tests/output/readers.h"

namespace {

using ::testing::HasSubstr;

// A part holding page images "page first" to "page last", drawn from files in `dir`.
std::string part(const readers::TempDir& dir, int first, int last, const std::string& title = "Reporte") {
  platform::PdfDocument doc(title);
  for (int i = first; i <= last; ++i) {
    platform::wmf::PageWriter page(11000, 8500);
    host::Font bold;
    bold.style = 700;
    page.text(1000, 1000, host::Align::Left, i % 2 ? host::Font{} : bold, "page " + std::to_string(i) + " (ñ)");
    const std::string file = dir / ("page" + std::to_string(i) + ".wmf");
    std::string error;
    EXPECT_TRUE(page.writeFile(file, error)) << error;
    doc.addPage(file, static_cast<size_t>(i));
  }
  EXPECT_TRUE(doc.complete()) << doc.outcome().error;
  return doc.bytes();
}

// The text of each page, in order.
std::vector<std::string> pageTexts(const std::string& pdf) {
  std::vector<std::string> pages;
  std::string text = readers::pdfText(pdf);
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text.substr(at, ff - at));
  return pages;
}

TEST(PdfJoin, PartsDrawnApartAreOnePdfWithEveryPageInOrder) {
  readers::TempDir dir;
  const std::vector<std::string> parts = {part(dir, 1, 2, "Cálculo de prueba"), part(dir, 3, 4), part(dir, 5, 5)};
  platform::PdfJoin join(dir / "rep.pdf");
  for (const std::string& p : parts) ASSERT_TRUE(join.append(p)) << join.error();
  ASSERT_TRUE(join.complete()) << join.error();

  int status = -1;
  const std::string check = readers::run("qpdf --check " + readers::quote(dir / "rep.pdf") + " 2>&1", &status);
  EXPECT_EQ(0, status) << check;
  const std::vector<std::string> pages = pageTexts(dir / "rep.pdf");
  ASSERT_EQ(5u, pages.size());
  for (size_t i = 0; i < 5; ++i) EXPECT_THAT(pages[i], HasSubstr("page " + std::to_string(i + 1) + " (ñ)"));
  const std::string info = readers::run("pdfinfo " + readers::quote(dir / "rep.pdf"));
  EXPECT_THAT(info, HasSubstr("Cálculo de prueba"));
  EXPECT_THAT(info, HasSubstr("retefuente"));
  // Every part's fonts go with it, embedded.
  const std::string fonts = readers::run("pdffonts " + readers::quote(dir / "rep.pdf"));
  EXPECT_THAT(fonts, ::testing::Not(HasSubstr(" no ")));
  EXPECT_FALSE(std::filesystem::exists(dir / "rep.pdf.part"));
}

TEST(PdfJoin, OnePartIsWrittenAsCairoWroteIt) {
  readers::TempDir dir;
  const std::string only = part(dir, 1, 3);
  platform::PdfJoin join(dir / "rep.pdf");
  ASSERT_TRUE(join.append(only));
  ASSERT_TRUE(join.complete()) << join.error();
  EXPECT_EQ(only, readers::fileBytes(dir / "rep.pdf"));
}

TEST(PdfJoin, APartNotAsCairoWritesItIsRefusedAndTheOlderPdfStays) {
  readers::TempDir dir;
  const std::string good = part(dir, 1, 2);
  // The same part rewritten with its objects in an object stream.
  std::ofstream(dir / "good.pdf", std::ios::binary) << good;
  readers::run("qpdf --object-streams=generate " + readers::quote(dir / "good.pdf") + " " +
               readers::quote(dir / "packed.pdf"));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a PDF", "no es un PDF"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"its table cut", good.substr(0, good.size() - 40)},
      {"objects in a stream", readers::fileBytes(dir / "packed.pdf")},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    std::ofstream(dir / "rep.pdf") << "older";
    {
      platform::PdfJoin join(dir / "rep.pdf");
      const bool appended = join.append(good) && join.append(c.bytes);
      EXPECT_FALSE(appended && join.complete()) << c.name;
      EXPECT_TRUE(join.refused()) << c.name << ": " << join.error();
    }
    EXPECT_EQ("older", readers::fileBytes(dir / "rep.pdf")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "rep.pdf.part")) << c.name;
  }
}

TEST(PdfJoin, AFolderThatCannotBeWrittenIsToldAndNotTakenForARefusedPart) {
  readers::TempDir dir;
  platform::PdfJoin join(dir / "no-such-folder/rep.pdf");
  const bool appended = join.append(part(dir, 1, 1)) && join.append(part(dir, 2, 2));
  EXPECT_FALSE(appended && join.complete());
  EXPECT_FALSE(join.refused());
  EXPECT_THAT(join.error(), HasSubstr("no existe"));
}

}  // namespace
