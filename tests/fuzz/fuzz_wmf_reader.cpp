// The page-image reader on any bytes, as the previewer reads the page files
// back (a page image may be damaged on disk, or not be one at all).
//
// Properties besides not crashing:
// - a page that is refused says why and calls the sink not at all;
// - a page that is read calls frame() exactly once, before its first text;
// - every text and font face handed over lies inside the bytes read (the
//   sink touches every byte, so the sanitizers see any view past the end);
// - bytes after the end record change nothing.
#include <string>
#include <vector>

#include "platform/report/wmf_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

namespace wmf = platform::wmf;

struct Touching : wmf::TextSink {
  int frames = 0;
  bool textBeforeFrame = false;
  size_t texts = 0;
  unsigned sum = 0;
  void frame(const wmf::PageFrame& f) override {
    ++frames;
    sum += static_cast<unsigned>(f.left + f.top + f.right + f.bottom + f.unitsPerInch);
  }
  void text(const wmf::PageText& t) override {
    if (frames == 0) textBeforeFrame = true;
    ++texts;
    FUZZ_CHECK(t.font != nullptr, "a text without a font");
    for (char c : t.latin1) sum += static_cast<unsigned char>(c);
    for (char c : t.font->face) sum += static_cast<unsigned char>(c);
    sum += static_cast<unsigned>(t.x + t.y + t.align + t.color);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  Touching sink;
  std::string error;
  const bool read = wmf::readPage(bytes, sink, error);
  if (!read) {
    FUZZ_CHECK(!error.empty(), "refused without a reason");
    FUZZ_CHECK(sink.frames == 0 && sink.texts == 0, "a refused page gave " + std::to_string(sink.texts) + " texts");
    return 0;
  }
  FUZZ_CHECK(sink.frames == 1, std::to_string(sink.frames) + " frames");
  FUZZ_CHECK(!sink.textBeforeFrame, "a text before the frame");

  // Bytes after the end record change nothing.
  std::vector<uint8_t> longer = bytes;
  longer.insert(longer.end(), {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF});
  Touching again;
  FUZZ_CHECK(wmf::readPage(longer, again, error), error);
  FUZZ_CHECK(again.texts == sink.texts && again.sum == sink.sum, "trailing bytes changed the page");
  return 0;
}
