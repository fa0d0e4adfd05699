#include "platform/text_file.h"

namespace platform {

LineFile::~LineFile() { close(); }
void LineFile::setName(std::string_view name) { name_ = std::string(name); }
host::Status LineFile::open(Mode) { return {}; }
host::Status LineFile::create() { return {}; }
void LineFile::close() {}
host::Status LineFile::remove() { return {}; }
host::Status LineFile::add(std::string_view) { return {}; }
int64_t LineFile::size() const { return -1; }
host::Status copyFile(std::string_view, std::string_view) { return {}; }

}  // namespace platform
