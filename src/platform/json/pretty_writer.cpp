// The indented JSON writer.
#include "platform/json/pretty_writer.hpp"

#include "platform/invariant.hpp"
#include "platform/json/write.hpp"

namespace platform::json {

namespace {

void require(bool holds, std::string_view message) {
  if (!holds) invariant_failure(message);
}

}  // namespace

void PrettyJsonWriter::new_line(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

// Runs before the bytes of every value and decides what separates it from what came before:
// nothing after a key or at the top level, otherwise a comma if needed and a fresh line. Calling
// it twice for one value would count two elements.
void PrettyJsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) {
    // Any earlier value has left bytes in `out_`, so a second value at the top level fails here.
    require(out_.empty(), "a JSON document holds one value");
    return;
  }
  Level& level = levels_.back();
  require(!level.object, "a JSON member needs its key");
  // The count is raised even for the first element, which gets no comma, because `close` later
  // reads it to tell an empty container from a filled one.
  if (level.members++ > 0) out_ += ',';
  new_line(levels_.size());
}

void PrettyJsonWriter::key(std::string_view name) {
  // The last condition rejects two keys in a row, which would leave the first without a value.
  require(!levels_.empty() && levels_.back().object && !after_key_, "a JSON key belongs inside an object");
  Level& level = levels_.back();
  if (level.members++ > 0) out_ += ',';
  new_line(levels_.size());
  append_json_string(out_, name);
  out_ += ": ";
  // Makes the next `before_value` add nothing, so the value stays on its key's line. The comma was
  // already settled here.
  after_key_ = true;
}

void PrettyJsonWriter::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back(Level{true, 0});
}

void PrettyJsonWriter::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back(Level{false, 0});
}

// The level is popped before the line break, so the bracket is indented like the line that opened
// the container: closing an array at depth 2 indents by 2 spaces, its elements having had 4. With
// no members there is no break, giving "[]". A key still waiting for its value fails the check.
void PrettyJsonWriter::close(bool object, char bracket) {
  require(!levels_.empty() && levels_.back().object == object && !after_key_, "JSON containers close in order");
  const std::size_t members = levels_.back().members;
  levels_.pop_back();
  if (members > 0) new_line(levels_.size());
  out_ += bracket;
}

void PrettyJsonWriter::end_object() { close(true, '}'); }
void PrettyJsonWriter::end_array() { close(false, ']'); }

void PrettyJsonWriter::null() {
  before_value();
  out_ += "null";
}

void PrettyJsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void PrettyJsonWriter::integer(std::int64_t value) {
  before_value();
  append_json_scalar(out_, JsonValue(value));
}

void PrettyJsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  append_json_scalar(out_, JsonValue(value));
}

void PrettyJsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void PrettyJsonWriter::string_or_null(std::string_view name, const std::string* text) {
  key(name);
  if (text != nullptr) {
    string(*text);
  } else {
    null();
  }
}

// Recurses once per nesting level, so the depth of the tree bounds the stack use. The container
// branches leave separators to `begin_array`, `begin_object` and `key`; only a scalar calls
// `before_value` itself.
void PrettyJsonWriter::value(const JsonValue& value) {
  if (const auto* array = value.get_if<JsonArray>()) {
    begin_array();
    for (const JsonValue& element : *array) this->value(element);
    end_array();
  } else if (const auto* object = value.get_if<JsonObject>()) {
    begin_object();
    for (const JsonMember& member : *object) {
      key(member.key);
      this->value(member.value);
    }
    end_object();
  } else {
    before_value();
    append_json_scalar(out_, value);
  }
}

// Moves the text out of the writer, hence callable only on an rvalue. An empty document is refused
// as well as an unclosed one.
std::string PrettyJsonWriter::finish() && {
  require(levels_.empty() && !after_key_ && !out_.empty(), "a finished JSON document is whole");
  out_ += '\n';
  return std::move(out_);
}

}  // namespace platform::json
