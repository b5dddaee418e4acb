// A path as a message shows it.
#include "platform/reader/shown_path.hpp"

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace platform::reader {

std::string shown_path(const std::filesystem::path& path) { return escaped(utf8_lossy(path.native())); }

}  // namespace platform::reader
