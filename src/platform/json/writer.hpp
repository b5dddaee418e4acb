// JsonWriter: the one JSON writer of the program, driven token by token into an
// `OutputWriter` without building a tree of values, so that a routine can write a part of a
// document at whatever depth its caller has reached. Members keep the order they are written
// in; strings use the escapes of `append_json_string`. Two layouts, by the indentation:
// 0 (compact) writes no whitespace at all; n > 0 writes one member or element per line,
// indented n spaces per level, "name": value with one space, and "{}" / "[]" when empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/io/output_writer.hpp"
#include "platform/json/value.hpp"

namespace platform::json {

// The indentation of the documents written for people to read.
inline constexpr std::size_t kPeopleIndent = 2;

// Invariants: a member is `key` followed by exactly one value (a scalar or a whole container);
// inside an array only values are written; a document is one value. Breaking them is a
// programming error that ends the process. After the first failed write nothing more is
// written and `status` holds the error. Not thread-safe; one writer writes one document.
class JsonWriter {
 public:
  explicit JsonWriter(OutputWriter& out, std::size_t indent = 0) : out_(out), indent_(indent) {}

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
  // A value the caller already holds in compact JSON form, written as it is.
  void json_text(std::string_view text);

  // The member `name` with a string value, or null when `text` is absent.
  void string_or_null(std::string_view name, const std::string* text);

  // The first write error, or success.
  WriteResult status() const;
  // Ends the document with one line feed; every container must be closed unless a write
  // failed. Returns `status`.
  WriteResult finish();

 private:
  struct Level {
    bool object = false;
    std::size_t members = 0;
  };

  // Places the next value: after its key, or after the separator of the open array.
  void before_value();
  // The separator before a member or element of the open container: a comma after the first,
  // and in the indented layout a new line.
  void separate(Level& level);
  void close(bool object, char bracket);
  void emit(std::string_view bytes);

  OutputWriter& out_;
  std::size_t indent_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool started_ = false;  // the document's value has begun
  std::string scratch_;
  std::error_code error_;
};

// The compact document that `write(JsonWriter&)` writes, as a text; `reserve` bytes are set
// aside first.
template <class Write>
std::string compact_json(Write&& write, std::size_t reserve = 0) {
  std::string out;
  out.reserve(reserve);
  StringWriter sink(out);
  JsonWriter json(sink);
  write(json);
  return out;
}

}  // namespace platform::json
