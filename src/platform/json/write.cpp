// The compact JSON writer, walking the value with an explicit stack.
#include "platform/json/write.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/text/runner_commands.hpp"
#include "platform/text/utf8.hpp"

namespace platform::json {

namespace {

// The member indices of an object in key order, keeping only the last of equal keys.
std::vector<std::size_t> sorted_members(const JsonObject& object) {
  std::vector<std::size_t> order(object.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return object[a].key < object[b].key; });
  std::vector<std::size_t> kept;
  kept.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && object[order[i]].key == object[order[i + 1]].key) continue;
    kept.push_back(order[i]);
  }
  return kept;
}

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no infinities or NaN
    return;
  }
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  const std::size_t plus = text.find("e+");
  if (plus != std::string::npos) text.erase(plus + 1, 1);
  out += text;
}

// Appends `text` as a JSON string; with `escape_marks` the `[` of a "##[" or a "##vso[" as \u005b.
void append_string(std::string& out, std::string_view text, bool escape_marks) {
  out += '"';
  // Bytes that need no escape are appended in runs, not one by one.
  std::size_t plain = 0;
  AnywhereMarks marks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // a character beyond ASCII matters only between the marks; its bytes stay as they are
      if (escape_marks && marks.watching()) {
        std::size_t next = i;
        (void)marks.ends_mark(next_code_point(text, next));
        i = next - 1;
      }
      continue;
    }
    const bool ends_mark = escape_marks && marks.ends_mark(static_cast<char32_t>(byte)) != AnywhereMark::None;
    if (byte >= 0x20 && c != '"' && c != '\\' && !ends_mark) continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void append_scalar(std::string& out, const JsonValue& value, bool escape_marks) {
  if (value.is_null()) {
    out += "null";
  } else if (const bool* b = value.get_if<bool>()) {
    out += *b ? "true" : "false";
  } else if (const auto* i = value.get_if<std::int64_t>()) {
    out += fmt::format("{}", *i);
  } else if (const auto* u = value.get_if<std::uint64_t>()) {
    out += fmt::format("{}", *u);
  } else if (const auto* d = value.get_if<double>()) {
    append_number(out, *d);
  } else if (const auto* s = value.get_if<std::string>()) {
    append_string(out, *s, escape_marks);
  }
}

// One open array or object: the position of the next element to write.
struct Frame {
  const JsonValue* container;
  std::vector<std::size_t> order;  // member order of an object
  std::size_t next = 0;
};

void append_tree(std::string& out, const JsonValue& root, bool escape_marks) {
  std::vector<Frame> stack;
  // Writes one value; a container is opened and its elements follow from the stack.
  const auto start = [&](const JsonValue& value) {
    if (value.get_if<JsonArray>() != nullptr) {
      out += '[';
      stack.push_back(Frame{&value, {}, 0});
    } else if (const auto* object = value.get_if<JsonObject>()) {
      out += '{';
      stack.push_back(Frame{&value, sorted_members(*object), 0});
    } else {
      append_scalar(out, value, escape_marks);
    }
  };
  start(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (const auto* array = top.container->get_if<JsonArray>()) {
      if (top.next == array->size()) {
        out += ']';
        stack.pop_back();
        continue;
      }
      if (top.next > 0) out += ',';
      const JsonValue& element = (*array)[top.next++];
      start(element);  // may grow the stack: `top` is not used after this
    } else {
      const auto& object = *top.container->get_if<JsonObject>();
      if (top.next == top.order.size()) {
        out += '}';
        stack.pop_back();
        continue;
      }
      if (top.next > 0) out += ',';
      const JsonMember& member = object[top.order[top.next++]];
      append_string(out, member.key, escape_marks);
      out += ':';
      start(member.value);
    }
  }
}

}  // namespace

void append_json_scalar(std::string& out, const JsonValue& value) { append_scalar(out, value, true); }

void append_json_string(std::string& out, std::string_view text) { append_string(out, text, true); }

void append_json(std::string& out, const JsonValue& value) { append_tree(out, value, true); }

std::string write_json(const JsonValue& value) {
  std::string out;
  append_tree(out, value, true);
  return out;
}

std::string json_text(const JsonValue& value) {
  std::string out;
  append_tree(out, value, false);
  return out;
}

}  // namespace platform::json
