// The JSON reader: nlohmann-json's SAX parser feeding an explicit stack of open containers, so
// neither building nor nesting recurses, and duplicate keys stay visible to typed readers.
#include "platform/json/parse.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "platform/reader/messages.hpp"
#include "platform/text/line_index.hpp"
#include "platform/text/utf8.hpp"

namespace platform::json {

namespace {

using nlohmann::json;

// 1-based line and column of the byte at `offset` (1-based, as the SAX parser counts it);
// columns count bytes.
SourcePosition position_at(std::string_view text, std::size_t offset) {
  return LineIndex(text).position_of(std::max<std::size_t>(offset, 1) - 1, ColumnUnit::Bytes);
}

// Offset (1-based) of the bracket that first opens more than `limit` containers.
std::size_t too_deep_offset(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size() + 1;
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 2: "; the position is given our own way, so that prefix goes.
std::string bare_message(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    const std::size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  if (what.starts_with("parse error")) {
    const std::size_t colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  // The quoted token is what the lexer read so far, which for an unterminated string or a long
  // number is the rest of the input: the message keeps only its start. It is bytes, perhaps a
  // character cut short: the message shows its ill-formed bytes as U+FFFD, so that it is text,
  // which a JSON report can carry.
  for (const std::string_view marker : {std::string_view("last read: '"), std::string_view("overflow parsing '")}) {
    const std::size_t at = what.find(marker);
    if (at == std::string_view::npos) continue;
    const std::size_t token = at + marker.size();
    std::size_t token_end = what.rfind("'; expected ");
    if (token_end == std::string_view::npos || token_end < token) {
      if (!what.ends_with('\'')) break;
      token_end = what.size() - 1;
    }
    return fmt::format("{}{}{}", what.substr(0, token),
                       reader::excerpt(utf8_lossy(what.substr(token, token_end - token))), what.substr(token_end));
  }
  return std::string(what);
}

class TreeBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit TreeBuilder(std::size_t depth_limit) : depth_limit_(depth_limit) {}

  bool null() override { return add(JsonValue(nullptr)); }
  bool boolean(bool value) override { return add(JsonValue(value)); }
  bool number_integer(number_integer_t value) override { return add(JsonValue(static_cast<std::int64_t>(value))); }
  bool number_unsigned(number_unsigned_t value) override { return add(JsonValue(static_cast<std::uint64_t>(value))); }
  bool number_float(number_float_t value, const string_t&) override { return add(JsonValue(value)); }
  bool string(string_t& value) override { return add(JsonValue(std::move(value))); }
  bool binary(binary_t&) override { return false; }  // never produced by JSON text
  bool start_object(std::size_t) override { return open(JsonValue(JsonObject{})); }
  bool key(string_t& value) override {
    open_.back().key = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue(JsonArray{})); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception& error) override {
    error_offset_ = offset;
    error_message_ = bare_message(error.what());
    return false;
  }

  bool too_deep() const { return too_deep_; }
  const std::optional<std::size_t>& error_offset() const { return error_offset_; }
  const std::string& error_message() const { return error_message_; }
  JsonValue take_root() { return std::move(root_); }

 private:
  struct Open {
    JsonValue container;
    std::string key;  // the key of the next member, for an object
  };

  bool add(JsonValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Open& top = open_.back();
    if (auto* array = top.container.get_if<JsonArray>()) {
      array->push_back(std::move(value));
    } else {
      top.container.get_if<JsonObject>()->push_back(JsonMember{std::move(top.key), std::move(value)});
    }
    return true;
  }
  bool open(JsonValue container) {
    if (open_.size() >= depth_limit_) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(Open{std::move(container), {}});
    return true;
  }
  bool close() {
    JsonValue done = std::move(open_.back().container);
    open_.pop_back();
    return add(std::move(done));
  }

  std::size_t depth_limit_;
  std::vector<Open> open_;
  JsonValue root_;
  bool too_deep_ = false;
  std::optional<std::size_t> error_offset_;
  std::string error_message_;
};

// Hands the parser's events on to a `JsonEvents`.
class EventRelay final : public nlohmann::json_sax<json> {
 public:
  explicit EventRelay(JsonEvents& events) : events_(events) {}

  bool null() override { return events_.null(); }
  bool boolean(bool value) override { return events_.boolean(value); }
  bool number_integer(number_integer_t value) override { return events_.negative_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return events_.unsigned_integer(value); }
  bool number_float(number_float_t value, const string_t&) override { return events_.number(value); }
  bool string(string_t& value) override { return events_.string(value); }
  bool binary(binary_t&) override { return false; }  // never produced by JSON text
  bool start_object(std::size_t) override { return events_.begin_object(); }
  bool key(string_t& value) override { return events_.key(value); }
  bool end_object() override { return events_.end_object(); }
  bool start_array(std::size_t) override { return events_.begin_array(); }
  bool end_array() override { return events_.end_array(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  JsonEvents& events_;
};

}  // namespace

std::string JsonSyntaxError::display() const {
  if (memory_refused) return "the system refused the memory that reading it asked for";
  return fmt::format("{} at line {} column {}", message, position.line, position.column);
}

std::expected<JsonValue, JsonSyntaxError> parse_json(std::string_view text, std::size_t depth_limit) {
  TreeBuilder builder(depth_limit);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
  } catch (const std::bad_alloc&) {
    // what was built so far goes with the builder as this returns
    return std::unexpected(JsonSyntaxError{{}, {}, true});
  } catch (const std::exception& error) {
    // nlohmann reports through `parse_error`; what is left is a string past its greatest length
    return std::unexpected(JsonSyntaxError{bare_message(error.what()), position_at(text, text.size() + 1)});
  }
  if (ok) return builder.take_root();
  if (builder.too_deep()) {
    return std::unexpected(
        JsonSyntaxError{"recursion limit exceeded", position_at(text, too_deep_offset(text, depth_limit))});
  }
  return std::unexpected(
      JsonSyntaxError{builder.error_message(), position_at(text, builder.error_offset().value_or(1))});
}

bool stream_json(std::string_view text, JsonEvents& events) {
  EventRelay relay(events);
  try {
    return json::sax_parse(text.begin(), text.end(), &relay, json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    return false;  // memory exhaustion: nlohmann reports everything else through the relay
  }
}

}  // namespace platform::json
