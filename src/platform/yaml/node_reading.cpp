// Direct reading of texts, integers, unit variants and sequences from YAML nodes.
#include "platform/yaml/node_reading.hpp"

#include <limits>

#include "platform/reader/messages.hpp"
#include "platform/yaml/reader.hpp"
#include "platform/yaml/value.hpp"

namespace platform::yaml {

std::expected<YamlNode, ReadError> read_single_yaml_node(std::string_view text) {
  // The first document's error is reported ahead of the count, while an error in a later document
  // is not looked at: the text is refused for having several. With no document at all, the default
  // node is the empty plain scalar.
  auto documents = read_yaml_documents(text);
  if (documents.empty()) return YamlNode{};
  if (!documents.front()) return std::unexpected(std::move(documents.front().error()));
  if (documents.size() > 1) {
    return std::unexpected(
        ReadError{"deserializing from YAML containing more than one document is not supported", "", std::nullopt});
  }
  return std::move(documents.front()->root);
}

std::expected<std::string, std::string> read_node_text(const YamlNode& node) {
  if (node.is_scalar()) return node.text;
  return std::unexpected(reader::invalid_type(describe_node(node), "a string"));
}

std::expected<std::int32_t, std::string> read_node_i32(const YamlNode& node) {
  const auto wrong_type = [&] { return std::unexpected(reader::invalid_type(describe_node(node), "i32")); };
  // A locally tagged scalar is refused before it is resolved, so `!x 5` is a wrong type although
  // its text is a number.
  if (!node.is_scalar() || node.has_local_tag()) return wrong_type();
  auto value = resolve_scalar(node);
  if (!value) return std::unexpected(std::move(value.error()));
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (const std::uint64_t* u = value->unsigned_integer()) {
    // The comparison is made in 64 bits before narrowing: 2147483647 passes and 2147483648 is an
    // invalid value.
    if (*u <= static_cast<std::uint64_t>(kMax)) return static_cast<std::int32_t>(*u);
    return std::unexpected(reader::invalid_value(describe(*value), "i32"));
  }
  if (const std::int64_t* i = value->signed_integer()) {
    // Only the lower bound is compared, so this relies on non-negative integers having been taken
    // by the unsigned branch above. -2147483648 passes and -2147483649 does not.
    if (*i >= kMin) return static_cast<std::int32_t>(*i);
    return std::unexpected(reader::invalid_value(describe(*value), "i32"));
  }
  return wrong_type();
}

std::expected<std::size_t, std::string> read_node_unit_variant(const YamlNode& node, std::string_view type_name,
                                                               std::span<const std::string_view> names) {
  const std::string expectation = "enum " + std::string(type_name);
  // Names are compared exactly, case included, and the first match gives the index.
  const auto name_index = [&](std::string_view text) -> std::expected<std::size_t, std::string> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == text) return i;
    }
    return std::unexpected(reader::unknown_variant(text, names));
  };
  if (node.has_local_tag() || node.is_sequence()) {
    return std::unexpected(reader::invalid_type(describe_node(node), expectation));
  }
  // No mapping succeeds; the steps only choose the message, looking at the first entry alone. With
  // the names {"a"}, `{b: 1}` is an unknown variant, while `{a: 1}` names a real one and fails for
  // not being a unit variant. The empty check must come first, since `front()` needs an entry.
  if (node.is_mapping()) {
    if (node.entries.empty())
      return std::unexpected(reader::invalid_value(reader::describe_map(), "map with a single key"));
    const YamlNode& key = node.entries.front().key;
    if (!key.is_scalar()) return std::unexpected(reader::invalid_type(describe_node(key), "variant identifier"));
    auto index = name_index(key.text);
    if (!index) return index;
    return std::unexpected(reader::invalid_type(reader::describe_map(), "unit variant"));
  }
  auto value = resolve_scalar(node);
  if (!value) return std::unexpected(std::move(value.error()));
  // The resolved value decides, not the raw text: a plain `true` is a boolean and so a wrong type,
  // even if "true" were among the names.
  if (value->string() == nullptr) return std::unexpected(reader::invalid_type(describe(*value), expectation));
  return name_index(*value->string());
}

// The `read_node_sequence` template in the header calls this, so the header does not need the
// reader's messages.
std::string not_a_sequence(const YamlNode& node) { return reader::invalid_type(describe_node(node), "a sequence"); }

}  // namespace platform::yaml
