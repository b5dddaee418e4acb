// Member look-up of the generic JSON value.
#include "platform/json/value.hpp"

namespace platform::json {

const JsonValue* JsonValue::find(std::string_view key) const {
  const auto* object = get_if<JsonObject>();
  if (object == nullptr) return nullptr;
  for (auto it = object->rbegin(); it != object->rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

}  // namespace platform::json
