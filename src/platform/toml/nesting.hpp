// A bound on how deeply a TOML text can nest tables, checked before the text is parsed.
// toml++ limits nested arrays and inline tables, but not dotted keys and table headers
// (`[a.a.a.…]`): tens of thousands of segments overflow its stack. This scan over-estimates
// the depth cheaply, so that such a text is refused instead of crashing the program.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "platform/read_error.hpp"

namespace platform::toml {

inline constexpr std::size_t kTomlMaxNesting = 512;

// Fails with "keys nested deeper than {} levels" and the position where the bound was
// passed. Texts that are not TOML at all pass: the parser reports them.
std::expected<void, ReadError> check_toml_nesting(std::string_view text, std::size_t limit = kTomlMaxNesting);

}  // namespace platform::toml
