// Writing JSON documents for people: members in the order they are written, two spaces of
// indentation per level, one member or element per line, "{}" and "[]" when empty. The writer
// is driven call by call, so a routine can write a part of a document at whatever depth the
// caller has reached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"

namespace platform::json {

// Invariants: a member is `key` followed by exactly one value (a scalar or a whole container);
// inside an array only values are written. Breaking them is a programming error that ends the
// process. Not thread-safe; one writer builds one document.
class PrettyJsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Names the member whose value comes next.
  void key(std::string_view name);

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void string(std::string_view text);
  // Any value; the members of its objects keep their order.
  void value(const JsonValue& value);

  // The member `name` with a string value, or null when `text` is absent.
  void string_or_null(std::string_view name, const std::string* text);

  // The document, followed by one line feed. Every container must be closed.
  std::string finish() &&;

 private:
  struct Level {
    bool object = false;
    std::size_t members = 0;
  };

  // Places the next value: after its key, or on a new line of the open array.
  void before_value();
  void new_line(std::size_t depth);
  void close(bool object, char bracket);

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace platform::json
