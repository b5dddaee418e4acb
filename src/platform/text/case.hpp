// Unicode letter case (ICU, root locale): the Lowercase and Uppercase properties of a code
// point, and the full case mappings of a text, where one character may map to several
// ("straße" upper-cases to "STRASSE") and a final capital sigma lower-cases to "ς".
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Unicode Lowercase and Uppercase properties, with a fast path for ASCII.
bool is_lowercase(char32_t code_point);
bool is_uppercase(char32_t code_point);

// The full case mappings of a whole text. `text` must be valid UTF-8.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// `text` with its first character replaced by its full upper-case mapping; the rest stays as
// it is. `text` must be valid UTF-8.
std::string upper_first(std::string_view text);

}  // namespace platform
