// Unicode scalar values and White_Space in catalog texts: counting characters, telling blank
// texts, splitting into words (trimming is platform/utf8's). Catalog texts are UTF-8; a byte that does not start a well-formed
// sequence counts as one character of its own, so no text can make these fail.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarvek_catalog {

// The number of Unicode scalar values in `text`.
std::size_t count_chars(std::string_view text);

// True when the text is empty or holds only White_Space characters.
bool is_blank(std::string_view text);

// The non-empty runs of non-White_Space characters, in order.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace zarvek_catalog
