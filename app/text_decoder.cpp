/*
 * A stream buffer that converts a file to UTF-8 while it is read and keeps the line and column for
 * its refusals. underflow converts what lies in raw_ between rawAt_ and rawEnd_ into out_, and
 * calls readMore only when a pass produced no text. Bytes of a character cut by a block's end stay
 * in raw_ and are completed by the next read.
 */
#include "app/text_decoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli.h"
#include "host/fixed_text.h"
#include "platform/texts/import_dialects.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

constexpr size_t kBlock = size_t{64} * 1024;
// Room for a character cut at the end of a block (UTF-16: 4 bytes).
constexpr size_t kCarry = 8;

struct Known {
  const char* given[2];
  const char* iconv;
};
constexpr Known kEncodings[] = {
    {{"utf-8", "utf8"}, ""},
    {{"windows-1252", "cp1252"}, "WINDOWS-1252"},
    {{"iso-8859-1", "latin1"}, "ISO-8859-1"},
    {{"iso-8859-15", "latin9"}, "ISO-8859-15"},
    {{"utf-16", "utf16"}, "UTF-16"},
};

std::string hexBytes(const unsigned char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02X", i > 0 ? " " : "", bytes[i]);
    out += hex;
  }
  return out;
}

}  // namespace

std::string iconvEncoding(std::string_view given) {
  // The second condition refuses trailing blanks: "utf8 " is not accepted as "utf8".
  for (const Known& k : kEncodings)
    for (const char* name : k.given)
      if (host::equalsNoCase(given, name) && host::rtrim(given).size() == given.size()) return k.iconv;
  throw Refused(texts::importBadEncoding(given));
}

DecodingBuffer::DecodingBuffer(std::istream& in, std::string encoding, std::string file)
    : in_(in),
      encoding_(std::move(encoding)),
      file_(std::move(file)),
      converter_(::iconv_open("UTF-8", encoding_.c_str())),
      raw_(std::make_unique<char[]>(kBlock + kCarry)),
      out_(std::make_unique<char[]>(kBlock)) {
  // iconv_open's failure is (iconv_t) -1.
  if (converter_ == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
    throw Refused(texts::importBadEncoding(encoding_));
}

DecodingBuffer::~DecodingBuffer() { ::iconv_close(converter_); }

void DecodingBuffer::refuse(const std::string& what) const {
  throw Refused(texts::csvRefusal(file_, line_, column_ + 1, what));
}

// The bytes not yet converted go to the front, and a block is read after
// them; false when the file has no more.
bool DecodingBuffer::readMore() {
  if (ended_) return false;
  const size_t left = rawEnd_ - rawAt_;
  // memmove, because the two ranges may overlap.
  std::memmove(raw_.get(), raw_.get() + rawAt_, left);
  rawAt_ = 0;
  errno = 0;
  in_.read(raw_.get() + left, static_cast<std::streamsize>(kBlock + kCarry - left));
  // Only bad() is an error: a short last block also sets the fail state, yet its bytes count
  // through gcount. errno was cleared so that an older error is not reported.
  if (in_.bad()) throw Refused(texts::csvCannotRead(file_, texts::systemError(errno != 0 ? errno : EIO)));
  const size_t got = static_cast<size_t>(in_.gcount());
  rawEnd_ = left + got;
  ended_ = got == 0;
  return !ended_;
}

// Moves the line and column past the UTF-8 text converted.
void DecodingBuffer::count(const char* from, const char* to) {
  for (const char* p = from; p < to; ++p) {
    if (*p == '\n') {
      ++line_;
      column_ = 0;
    } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
      ++column_;
    }
  }
}

DecodingBuffer::int_type DecodingBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    char* input = raw_.get() + rawAt_;
    size_t inputLeft = rawEnd_ - rawAt_;
    char* output = out_.get();
    size_t outputLeft = kBlock;
    const size_t converted = inputLeft > 0 ? ::iconv(converter_, &input, &inputLeft, &output, &outputLeft)
                                           : (ended_ ? ::iconv(converter_, nullptr, nullptr, &output, &outputLeft) : 0);
    // Saved at once, before later calls can change it; it has meaning only when iconv returned -1.
    const int why = errno;
    rawAt_ = static_cast<size_t>(input - raw_.get());
    count(out_.get(), output);
    // Text converted before an invalid byte is delivered first. The next call meets that byte with
    // no output, and by then the line and column point exactly at it.
    if (output != out_.get()) {
      setg(out_.get(), out_.get(), output);
      return traits_type::to_int_type(*gptr());
    }
    if (converted == static_cast<size_t>(-1) && why == EILSEQ) {
      const size_t shown = std::min<size_t>(inputLeft, encoding_.rfind("UTF-16", 0) == 0 ? 2 : 1);
      refuse(texts::csvNotOfEncoding(hexBytes(reinterpret_cast<const unsigned char*>(input), shown),
                                     static_cast<int>(shown), encoding_));
    }
    // Nothing came out: the block is used up, or ends inside a character.
    if (!readMore()) {
      // Bytes left over with nothing more to read are the start of a character that was never
      // finished.
      if (rawEnd_ > rawAt_) refuse(texts::csvEndsInsideCharacter(encoding_));
      if (inputLeft == 0 && ended_ && output == out_.get()) return traits_type::eof();
    }
  }
}

}  // namespace app
