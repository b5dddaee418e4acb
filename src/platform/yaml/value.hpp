// YAML values with their kinds resolved: the YAML 1.2 core schema applied to plain scalars,
// standard tags checked, and the value tree that typed readers interpret (entry order and
// repeated keys kept). Also the descriptions of nodes and values used in reader messages.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"

namespace platform::yaml {

struct YamlValueEntry;

struct YamlValue {
  using Null = std::monostate;
  using Sequence = std::vector<YamlValue>;
  using Mapping = std::vector<YamlValueEntry>;

  std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Sequence, Mapping> data;

  bool is_null() const { return std::holds_alternative<Null>(data); }
  const std::string* string() const { return std::get_if<std::string>(&data); }
  const bool* boolean() const { return std::get_if<bool>(&data); }
  const Sequence* sequence() const { return std::get_if<Sequence>(&data); }
  const Mapping* mapping() const { return std::get_if<Mapping>(&data); }
  // Non-negative integers are unsigned, negative ones signed.
  const std::uint64_t* unsigned_integer() const { return std::get_if<std::uint64_t>(&data); }
  const std::int64_t* signed_integer() const { return std::get_if<std::int64_t>(&data); }

  friend bool operator==(const YamlValue&, const YamlValue&);
};

struct YamlValueEntry {
  YamlValue key;
  YamlValue value;
  friend bool operator==(const YamlValueEntry&, const YamlValueEntry&) = default;
};

// The kind of one scalar node: plain scalars by the core schema (null, booleans, integers,
// floats, else text), quoted and block scalars as text, standard tags forcing their kind.
// A standard tag that does not fit gives "invalid value: {}, expected {}" ("an integer",
// "a boolean", "a float", "null"). Local tags are the caller's business and are not looked at.
std::expected<YamlValue, std::string> resolve_scalar(const YamlNode& node);

// "unit value", "boolean `true`", "integer `3`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe(const YamlValue& value);
// As `describe` after resolution; "enum" for a node with a local tag. A scalar whose tag does
// not fit is described as its text.
std::string describe_node(const YamlNode& node);

struct ValueTreeOptions {
  // The expectation named when a node carries a local tag ("any value", "any YAML value").
  std::string_view local_tag_expectation = "any value";
  // Refuse a mapping that repeats a key ("duplicate entry ..."), as generic YAML values do.
  bool unique_keys = false;
};

// Takes a node into the value tree. Errors carry `path` and the offending node's position.
// The node tree's depth is bounded by the reader's nesting limit, so the walk recurses.
std::expected<YamlValue, ReadError> to_value_tree(const YamlNode& node, const std::string& path,
                                                  const ValueTreeOptions& options = {});

// An error about `node`: its position, with the key path given.
ReadError node_error(const YamlNode& node, std::string path, std::string message);

}  // namespace platform::yaml
