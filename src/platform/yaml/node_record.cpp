// Placing value-tree errors, and optional texts read from nodes.
#include "platform/yaml/node_record.hpp"

#include "platform/reader/messages.hpp"

namespace platform::yaml {
namespace {

constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";

bool is_null_text(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

}  // namespace

ReadError placed_at(ReadError error, const YamlNode& node) {
  // An error that already has a position keeps it, and its path too, so placing it again at an
  // enclosing node changes nothing.
  if (error.position) return error;
  error.position = node.position;
  error.path.clear();
  return error;
}

bool is_null_node(const YamlNode& node) {
  if (!node.is_scalar() || !is_null_text(node.text)) return false;
  // a local tag is ignored where a text is read
  return node.tag == kNullTag || (node.style == ScalarStyle::Plain && (node.tag.empty() || node.has_local_tag()));
}

std::expected<std::optional<std::string>, ReadError> read_node_optional_text(const YamlNode& node) {
  if (!node.is_scalar())
    return std::unexpected(node_error(node, "", reader::invalid_type(describe_node(node), "a string")));
  if (is_null_node(node)) return std::nullopt;
  // Null spellings have returned by now, so this refuses a null tag on other text, such as `!!null
  // abc`.
  if (node.tag == kNullTag) {
    return std::unexpected(node_error(node, "", reader::invalid_value(reader::describe_string(node.text), "null")));
  }
  return node.text;
}

}  // namespace platform::yaml
