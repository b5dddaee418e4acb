// Comparing JSON values as values: objects as sets of keys, arrays in order, numbers by value
// and kind, so that two documents that differ only in layout or key order compare equal.
#pragma once

#include "platform/json/value.hpp"

namespace platform::json {

// Objects are equal when they have the same keys (of repeated keys the last counts) with equal
// values, whatever their order; arrays element by element; integers by value whatever their
// sign type; a number with a fraction or an exponent never equals an integer.
bool json_equal(const JsonValue& a, const JsonValue& b);

}  // namespace platform::json
