// The JSON writer, compact or indented.
#include "platform/json/writer.hpp"

#include <fmt/format.h>

#include "platform/invariant.hpp"
#include "platform/json/write.hpp"

namespace platform::json {

namespace {

void require(bool holds, std::string_view message) {
  if (!holds) invariant_failure(message);
}

}  // namespace

// Once a write has failed, later bytes are dropped here while levels and flags still advance, so
// callers can keep writing tokens and ask `status` at the end.
void JsonWriter::emit(std::string_view bytes) {
  if (error_) return;
  if (auto written = out_.write(bytes); !written) error_ = written.error();
}

// Leaves the separator in `scratch_` without emitting it, so that `key` can append the name and
// send both in one write. With an indent of 2 and two open levels, a second member gets a comma, a
// line feed and four spaces.
void JsonWriter::separate(Level& level) {
  scratch_.clear();
  if (level.members++ > 0) scratch_ += ',';
  if (indent_ > 0) {
    scratch_ += '\n';
    scratch_.append(levels_.size() * indent_, ' ');
  }
}

// The key check comes first: a member's value was already separated by `key`, and its open level
// is an object, which the last check would refuse.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) {
    require(!started_, "a JSON document holds one value");
    started_ = true;
    return;
  }
  Level& level = levels_.back();
  require(!level.object, "a JSON member needs its key");
  separate(level);
  emit(scratch_);
}

void JsonWriter::key(std::string_view name) {
  require(!levels_.empty() && levels_.back().object && !after_key_, "a JSON key belongs inside an object");
  separate(levels_.back());
  append_json_string(scratch_, name);
  scratch_ += indent_ > 0 ? ": " : ":";
  emit(scratch_);
  after_key_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  emit("{");
  // Pushed only after `before_value`, which has to count and indent the object as an element of
  // its parent.
  levels_.push_back(Level{true, 0});
}

void JsonWriter::begin_array() {
  before_value();
  emit("[");
  levels_.push_back(Level{false, 0});
}

void JsonWriter::close(bool object, char bracket) {
  require(!levels_.empty() && levels_.back().object == object && !after_key_, "JSON containers close in order");
  const std::size_t members = levels_.back().members;
  // Popped before indenting, so the bracket lines up with the line that opened the container:
  // closing the second level at indent 2 gives two spaces.
  levels_.pop_back();
  scratch_.clear();
  if (indent_ > 0 && members > 0) {
    scratch_ += '\n';
    scratch_.append(levels_.size() * indent_, ' ');
  }
  scratch_ += bracket;
  emit(scratch_);
}

void JsonWriter::end_object() { close(true, '}'); }
void JsonWriter::end_array() { close(false, ']'); }

void JsonWriter::null() {
  before_value();
  emit("null");
}

void JsonWriter::boolean(bool value) {
  before_value();
  emit(value ? "true" : "false");
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  const auto digits = fmt::format_int(value);
  emit(std::string_view(digits.data(), digits.size()));
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  const auto digits = fmt::format_int(value);
  emit(std::string_view(digits.data(), digits.size()));
}

void JsonWriter::string(std::string_view text) {
  before_value();
  // `before_value` may have left an already emitted separator here; without the clear it would be
  // written twice.
  scratch_.clear();
  append_json_string(scratch_, text);
  emit(scratch_);
}

void JsonWriter::json_text(std::string_view text) {
  before_value();
  emit(text);
}

void JsonWriter::string_or_null(std::string_view name, const std::string* text) {
  key(name);
  if (text != nullptr) {
    string(*text);
  } else {
    null();
  }
}

// Recurses through the same token calls, so a tree can stand at any depth; unlike `append_json`,
// it writes duplicate keys each time they occur.
void JsonWriter::value(const JsonValue& value) {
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
    scratch_.clear();
    append_json_scalar(scratch_, value);
    emit(scratch_);
  }
}

WriteResult JsonWriter::status() const {
  if (error_) return std::unexpected(error_);
  return {};
}

WriteResult JsonWriter::finish() {
  // After a failed write the wholeness check is skipped, since the caller may have stopped with
  // containers open.
  if (!error_) {
    require(levels_.empty() && !after_key_ && started_, "a finished JSON document is whole");
    emit("\n");
  }
  return status();
}

}  // namespace platform::json
