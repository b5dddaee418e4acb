// The generic JSON value of the JSON adapter: a tree whose objects keep their members in
// document order, duplicate keys included, so that typed readers can refuse duplicates and
// writers can sort keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

class JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
 public:
  // Negative integers are `std::int64_t`, the others as read `std::uint64_t`; a number with a
  // fraction or an exponent, or beyond 64 bits, is a `double`.
  using Data =
      std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, JsonArray, JsonObject>;

  // Defined below `JsonMember`: the variant needs its alternatives complete.
  JsonValue();
  JsonValue(std::nullptr_t);
  JsonValue(bool value);
  JsonValue(std::int64_t value);
  JsonValue(std::uint64_t value);
  JsonValue(double value);
  JsonValue(std::string value);
  JsonValue(const char* value);
  JsonValue(JsonArray value);
  JsonValue(JsonObject value);

  const Data& data() const { return data_; }
  Data& data() { return data_; }

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&data_);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&data_);
  }
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }

  // The value of the last member named `key` of an object; nullptr for a missing key or
  // for a value that is not an object.
  const JsonValue* find(std::string_view key) const;
  // The same in a value that can be changed, so that what it finds can be taken out of it.
  JsonValue* find(std::string_view key) {
    return const_cast<JsonValue*>(static_cast<const JsonValue&>(*this).find(key));
  }

 private:
  Data data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

inline JsonValue::JsonValue() : data_(nullptr) {}
inline JsonValue::JsonValue(std::nullptr_t) : data_(nullptr) {}
inline JsonValue::JsonValue(bool value) : data_(value) {}
inline JsonValue::JsonValue(std::int64_t value) : data_(value) {}
inline JsonValue::JsonValue(std::uint64_t value) : data_(value) {}
inline JsonValue::JsonValue(double value) : data_(value) {}
inline JsonValue::JsonValue(std::string value) : data_(std::move(value)) {}
inline JsonValue::JsonValue(const char* value) : data_(std::string(value)) {}
inline JsonValue::JsonValue(JsonArray value) : data_(std::move(value)) {}
inline JsonValue::JsonValue(JsonObject value) : data_(std::move(value)) {}

}  // namespace platform::json
