// TOML values as JSON values.
#include "platform/toml/json_form.hpp"

namespace platform::toml {

using json::JsonArray;
using json::JsonMember;
using json::JsonObject;
using json::JsonValue;

// Calls itself through the visitor for each array element and table entry, so stack use grows with
// the nesting of the value.
platform::json::JsonValue toml_to_json(const TomlValue& value) {
  struct Converter {
    JsonValue operator()(const std::string& text) const { return JsonValue(text); }
    JsonValue operator()(std::int64_t number) const { return JsonValue(number); }
    JsonValue operator()(double number) const { return JsonValue(number); }
    JsonValue operator()(bool flag) const { return JsonValue(flag); }
    // The wrapping object lets a consumer tell a date or time from a string that merely has the
    // same text.
    JsonValue operator()(const TomlDateTime& moment) const {
      return JsonValue(JsonObject{JsonMember{"$__toml_private_datetime", JsonValue(moment.text())}});
    }
    JsonValue operator()(const TomlArray& items) const {
      JsonArray array;
      for (const auto& item : items) array.push_back(toml_to_json(item));
      return JsonValue(std::move(array));
    }
    JsonValue operator()(const TomlTable& table) const {
      JsonObject object;
      // Entries are appended in the table's own order, and a repeated key would be appended twice,
      // since nothing here merges or sorts.
      for (const auto& entry : table.entries) object.push_back(JsonMember{entry.key, toml_to_json(entry.value)});
      return JsonValue(std::move(object));
    }
  };
  return std::visit(Converter{}, value.data());
}

}  // namespace platform::toml
