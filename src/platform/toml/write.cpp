// The inline text of TOML values.
#include "platform/toml/write.hpp"

#include <fmt/format.h>

#include <cmath>

#include "platform/reader/messages.hpp"

namespace platform::toml {

namespace {

// Turns a value into inline text by visiting its variant. Arrays and tables call toml_value_text
// again for what they hold, so the recursion is as deep as the value is nested. Texts, and keys
// that cannot stand bare, go through one escaping routine. A NaN is written the same whatever its
// sign.
std::string float_value_text(double value) {
  if (std::isnan(value)) return "nan";
  return reader::float_text(value);
}

}  // namespace

std::string toml_string_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string toml_key_text(std::string_view key) {
  // The search finds nothing wrong in an empty key, so that case is tested apart and gets quotes.
  // A dot forces quotes too: "a.b" stays one key, not a path of two.
  const bool bare = !key.empty() && key.find_first_not_of(
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789-_") == std::string_view::npos;
  return bare ? std::string(key) : toml_string_text(key);
}

std::string toml_value_text(const TomlValue& value) {
  struct Writer {
    std::string operator()(const std::string& text) const { return toml_string_text(text); }
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(double number) const { return float_value_text(number); }
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    std::string operator()(const TomlDateTime& moment) const { return moment.text(); }
    std::string operator()(const TomlArray& items) const {
      std::string out = "[";
      for (const auto& item : items) {
        if (out.size() > 1) out += ", ";
        out += toml_value_text(item);
      }
      return out + "]";
    }
    std::string operator()(const TomlTable& table) const {
      // The general path would leave two spaces between the braces.
      if (table.entries.empty()) return "{}";
      std::string out = "{ ";
      for (const auto& entry : table.entries) {
        // The opening "{ " is two characters long, so anything beyond them is an earlier entry
        // that needs a comma.
        if (out.size() > 2) out += ", ";
        out += fmt::format("{} = {}", toml_key_text(entry.key), toml_value_text(entry.value));
      }
      return out + " }";
    }
  };
  return std::visit(Writer{}, value.data());
}

}  // namespace platform::toml
