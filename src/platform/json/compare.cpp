// Value equality of JSON trees.
#include "platform/json/compare.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace platform::json {

namespace {

// An integer as a sign and a magnitude, so that int64 and uint64 compare by value.
std::optional<std::pair<bool, std::uint64_t>> integer_of(const JsonValue& value) {
  if (const auto* i = value.get_if<std::int64_t>()) {
    // Negating the lowest int64 directly would overflow, so one is added before the negation and
    // again after the cast. For -5 that gives -(-4) + 1 = 5; for the minimum, 2^63 - 1 and then
    // 2^63.
    if (*i < 0) return std::pair{true, static_cast<std::uint64_t>(-(*i + 1)) + 1};
    return std::pair{false, static_cast<std::uint64_t>(*i)};
  }
  if (const auto* u = value.get_if<std::uint64_t>()) return std::pair{false, *u};
  return std::nullopt;
}

// The views point into the members' own strings, so the set is usable only while `object` lives
// unchanged. A repeated key collapses into one entry.
std::set<std::string_view> keys_of(const JsonObject& object) {
  std::set<std::string_view> keys;
  for (const JsonMember& member : object) keys.insert(member.key);
  return keys;
}

}  // namespace

bool json_equal(const JsonValue& a, const JsonValue& b) {
  const auto a_integer = integer_of(a);
  const auto b_integer = integer_of(b);
  // An empty optional never equals a filled one, so an integer against anything else ends here as
  // unequal: 1 differs from 1.0, while int64 1 equals uint64 1.
  if (a_integer || b_integer) return a_integer == b_integer;
  // Past this check both sides hold the same alternative, which is why the `b.get_if` results
  // below are dereferenced untested.
  if (a.data().index() != b.data().index()) return false;
  if (const auto* a_array = a.get_if<JsonArray>()) {
    const auto& b_array = *b.get_if<JsonArray>();
    if (a_array->size() != b_array.size()) return false;
    for (std::size_t i = 0; i < a_array->size(); ++i) {
      if (!json_equal((*a_array)[i], b_array[i])) return false;
    }
    return true;
  }
  if (const auto* a_object = a.get_if<JsonObject>()) {
    const auto keys = keys_of(*a_object);
    if (keys != keys_of(*b.get_if<JsonObject>())) return false;
    // The key sets match, so each key is present on both sides. Going through the set compares a
    // repeated key once, by the value `find` picks.
    for (const std::string_view key : keys) {
      if (!json_equal(*a.find(key), *b.find(key))) return false;
    }
    return true;
  }
  if (const bool* a_bool = a.get_if<bool>()) return *a_bool == *b.get_if<bool>();
  if (const double* a_number = a.get_if<double>()) return *a_number == *b.get_if<double>();
  if (const auto* a_text = a.get_if<std::string>()) return *a_text == *b.get_if<std::string>();
  return true;  // both null
}

}  // namespace platform::json
