// Key paths of the typed readers: key names joined by dots, list positions in brackets
// ("labels.A", "rewriters[0].id"); the empty path is the root of the value read. An error
// is moved below a key or a position on its way out of the reader that met it, so the path
// costs nothing until something fails.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/read_error.hpp"

namespace platform::reader {

// The error as seen from the value that holds `key`: "id" below "rules" becomes "rules.id",
// "[0]" below "rules" becomes "rules[0]".
ReadError within_key(ReadError error, std::string_view key);
// The error as seen from the list that holds it at `index`: "id" becomes "[0].id".
ReadError within_index(ReadError error, std::size_t index);

}  // namespace platform::reader
