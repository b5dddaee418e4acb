// Typed values read straight from a YAML node, not through the value tree: a text is the
// scalar's text unchanged (whatever its style or tag), numbers and enum names follow the core
// schema, and each failure is one reader message. Used where a rule document reads a value
// directly and by the one-line transformation form, whose argument values are YAML texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"

namespace platform::yaml {

// A text of exactly one YAML document read into its node. A text with no document (the empty
// text) reads as the empty plain scalar; a text with several documents is refused.
std::expected<YamlNode, ReadError> read_single_yaml_node(std::string_view text);

// A scalar's text; a collection gives "invalid type: {}, expected a string".
std::expected<std::string, std::string> read_node_text(const YamlNode& node);

// A signed 32-bit integer: "invalid type: {}, expected i32", or "invalid value" when the
// integer does not fit.
std::expected<std::int32_t, std::string> read_node_i32(const YamlNode& node);

// One of `names` written as a unit variant of the enum `type_name` (the expectation
// "enum {type_name}"): a scalar whose text is a name selects it; other texts are unknown
// variants; null, booleans, numbers, sequences and locally tagged nodes are of the wrong type;
// a mapping is read as a one-entry variant mapping and refused with the messages for that.
std::expected<std::size_t, std::string> read_node_unit_variant(const YamlNode& node, std::string_view type_name,
                                                               std::span<const std::string_view> names);

// A sequence whose items are read by `read_item(node)`; anything else gives
// "invalid type: {}, expected a sequence".
template <class ReadItem>
auto read_node_sequence(const YamlNode& node, ReadItem&& read_item)
    -> std::expected<std::vector<typename std::invoke_result_t<ReadItem&, const YamlNode&>::value_type>, std::string>;

std::string not_a_sequence(const YamlNode& node);

template <class ReadItem>
auto read_node_sequence(const YamlNode& node, ReadItem&& read_item)
    -> std::expected<std::vector<typename std::invoke_result_t<ReadItem&, const YamlNode&>::value_type>, std::string> {
  using Item = typename std::invoke_result_t<ReadItem&, const YamlNode&>::value_type;
  if (!node.is_sequence()) return std::unexpected(not_a_sequence(node));
  std::vector<Item> items;
  items.reserve(node.items.size());
  for (const YamlNode& item : node.items) {
    auto read = read_item(item);
    if (!read) return std::unexpected(std::move(read.error()));
    items.push_back(std::move(*read));
  }
  return items;
}

}  // namespace platform::yaml
