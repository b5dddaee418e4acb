// Compiled with clang by a ctest of its own: the value trees of the JSON and TOML adapters are
// variants over types that are complete only further down their headers, which g++ accepts
// and clang refuses unless the constructors are defined below them.
#include "platform/json/value.hpp"
#include "platform/toml/value.hpp"

int main() {
  platform::json::JsonValue json(platform::json::JsonObject{platform::json::JsonMember{"a", platform::json::JsonValue(1.5)}});
  platform::toml::TomlValue toml(platform::toml::TomlTable{});
  return json.is_null() || toml.as_table() == nullptr ? 1 : 0;
}
