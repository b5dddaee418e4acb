// Percent-decoding of URI text, as editors and SARIF files write paths: the one decoder of the
// program.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "%" followed by two hexadecimal digits (either case) becomes the byte of that value; every
// other byte, a "%" without two digits after it included, is copied. The result is bytes, not
// necessarily UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace platform
