/*
 * Accepts the report's calls in any order and lays out no pages: the page queue and the list of
 * problems stay empty, and preview() returns false.
 */
#include "platform/page_report.h"

namespace platform {

SystemPrinter::SystemPrinter() = default;

// Owns the two lists because pageQueue() and problems() return references, which hold only while
// the PageReport lives.
struct PageReport::Impl {
  std::vector<std::string> queue;
  std::vector<std::string> problems;
};

PageReport::PageReport(Dialogs&, SystemPrinter&) : impl_(std::make_unique<Impl>()) {}
PageReport::~PageReport() = default;
void PageReport::open(host::ReportLayout) {}
void PageReport::setFont(const host::Font&) {}
void PageReport::setLandscape(int) {}
void PageReport::directToPageQueue() {}
void PageReport::printDetail() {}
void PageReport::endReport() {}
const std::vector<std::string>& PageReport::pageQueue() const { return impl_->queue; }
bool PageReport::preview() { return false; }
void PageReport::markForPrint() {}
void PageReport::close() {}
void PageReport::emptyPageQueue() {}
const std::vector<std::string>& PageReport::problems() const { return impl_->problems; }

}  // namespace platform
