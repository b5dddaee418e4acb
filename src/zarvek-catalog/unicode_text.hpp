// White_Space in catalog texts: telling blank texts, splitting into words (trimming and
// counting characters are platform/text/utf8's). A byte that does not start a well-formed
// UTF-8 sequence counts as a character of its own, so no text can make these fail.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarvek_catalog {

// True when the text is empty or holds only White_Space characters.
bool is_blank(std::string_view text);

// The non-empty runs of non-White_Space characters, in order.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace zarvek_catalog
