// The streaming compact JSON writer.
#include "platform/json/stream.hpp"

#include <fmt/format.h>

#include "platform/json/write.hpp"

namespace platform {

// The first error is kept and every later call returns early, so the other methods go on without
// checking and the caller asks `status` once at the end.
void JsonStream::emit(std::string_view bytes) {
  if (error_) return;
  if (auto written = out_.write(bytes); !written) error_ = written.error();
}

void JsonStream::raw(std::string_view bytes) { emit(bytes); }

// A value after a key needs no comma, since `key` has already placed it; nor does one outside any
// container. Otherwise the innermost flag decides: in [1,2] it is true before 1 and false before
// 2.
void JsonStream::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) emit(",");
  first_.back() = false;
}

void JsonStream::begin_object() {
  before_value();
  emit("{");
  // Pushed only after `before_value`, which must consult the enclosing container's flag and not
  // the new one.
  first_.push_back(true);
}

void JsonStream::end_object() {
  first_.pop_back();
  emit("}");
}

void JsonStream::begin_array() {
  before_value();
  emit("[");
  first_.push_back(true);
}

void JsonStream::end_array() {
  first_.pop_back();
  emit("]");
}

// Needs an open object: `first_.back()` is undefined on an empty vector, and nothing here checks
// for it.
void JsonStream::key(std::string_view name) {
  if (!first_.back()) emit(",");
  first_.back() = false;
  scratch_.clear();
  json::append_json_string(scratch_, name);
  scratch_ += ':';
  emit(scratch_);
  after_key_ = true;
}

void JsonStream::string(std::string_view text) {
  before_value();
  scratch_.clear();
  json::append_json_string(scratch_, text);
  emit(scratch_);
}

void JsonStream::u64(std::uint64_t value) {
  before_value();
  // The digits live inside this local object, so it has to outlast the view passed to `emit`.
  const auto digits = fmt::format_int(value);
  emit(std::string_view(digits.data(), digits.size()));
}

void JsonStream::boolean(bool value) {
  before_value();
  emit(value ? "true" : "false");
}

void JsonStream::null() {
  before_value();
  emit("null");
}

WriteResult JsonStream::status() const {
  if (error_) return std::unexpected(error_);
  return {};
}

}  // namespace platform
