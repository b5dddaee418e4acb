// Rule keys and expansions that may be left out but not given as null: absent is a state of
// its own, and a null value is refused with "Maybe field cannot be null.".
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/read_error.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config {

inline constexpr std::string_view kNullMaybe = "Maybe field cannot be null.";

// The reader of such a key's value: null is refused, anything else goes to `read`.
template <class ReadValue>
auto maybe(ReadValue read) {
  return [read](const platform::yaml::YamlValue& value) -> decltype(read(value)) {
    if (value.is_null()) return std::unexpected(platform::ReadError{std::string(kNullMaybe), "", std::nullopt});
    return read(value);
  };
}

}  // namespace norvel_config
