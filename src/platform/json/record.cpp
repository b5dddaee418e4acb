// The JSON scalar readers and descriptions, worded by the shared reader messages.
#include "platform/json/record.hpp"

#include "platform/reader/messages.hpp"

namespace platform::json {

namespace {
constexpr std::string_view kUsize = "usize";

// The last field is the address of `found`, not a copy: the position lookup recognises the subject
// by its address, so the tree must stay alive and in place until then. The key path starts empty,
// and enclosing readers add their keys and indexes to it.
ReadError invalid_type(const JsonValue& found, std::string_view expected) {
  return ReadError{reader::invalid_type(describe_json(found), expected), "", std::nullopt, &found};
}
}  // namespace

std::string describe_json(const JsonValue& value) {
  if (value.is_null()) return reader::describe_unit();
  if (const bool* b = value.get_if<bool>()) return reader::describe_bool(*b);
  if (const auto* i = value.get_if<std::int64_t>()) return reader::describe_integer(*i);
  if (const auto* u = value.get_if<std::uint64_t>()) return reader::describe_unsigned(*u);
  if (const auto* d = value.get_if<double>()) return reader::describe_float(*d);
  if (const auto* s = value.get_if<std::string>()) return reader::describe_string(*s);
  if (value.get_if<JsonArray>() != nullptr) return reader::describe_sequence();
  // The checks above leave only an object. An alternative added to `JsonValue` without its own
  // check would be described as a map too.
  return reader::describe_map();
}

JsonRead<std::string> read_json_string(const JsonValue& value) {
  if (const auto* s = value.get_if<std::string>()) return *s;
  return std::unexpected(invalid_type(value, "a string"));
}

JsonRead<std::uint64_t> read_json_usize(const JsonValue& value) {
  if (const auto* u = value.get_if<std::uint64_t>()) return *u;
  if (const auto* i = value.get_if<std::int64_t>()) {
    // The same number may be held in either integer type, so a signed 5 is accepted as 5. A signed
    // -1 has the right kind but not the right range, hence an invalid value instead of an invalid
    // type.
    if (*i >= 0) return static_cast<std::uint64_t>(*i);
    return std::unexpected(
        ReadError{reader::invalid_value(reader::describe_integer(*i), kUsize), "", std::nullopt, &value});
  }
  // Doubles end here whatever their value, so 3.0 is refused and not converted.
  return std::unexpected(invalid_type(value, kUsize));
}

}  // namespace platform::json
