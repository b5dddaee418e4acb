// The positioned YAML node tree: what the YAML reader yields for one document before any
// typed reader interprets it. Scalars keep their raw text, style and tag; mappings keep their
// entries in document order, repeated keys included; aliases are already replaced by copies.
#pragma once

#include <string>
#include <vector>

#include "platform/read_error.hpp"

namespace platform::yaml {

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

struct YamlEntry;

struct YamlNode {
  enum class Kind { Scalar, Sequence, Mapping };

  Kind kind = Kind::Scalar;
  // The scalar's text (empty for collections).
  std::string text;
  ScalarStyle style = ScalarStyle::Plain;
  // The resolved tag ("tag:yaml.org,2002:int", "!local", "!" for the non-specific tag), or
  // empty when the node has none.
  std::string tag;
  std::vector<YamlNode> items;     // Sequence
  std::vector<YamlEntry> entries;  // Mapping
  SourcePosition position;

  bool is_scalar() const { return kind == Kind::Scalar; }
  bool is_sequence() const { return kind == Kind::Sequence; }
  bool is_mapping() const { return kind == Kind::Mapping; }
  // A tag of the form `!name`: the YAML spelling of an application-defined variant.
  bool has_local_tag() const { return tag.size() > 1 && tag.front() == '!'; }
  // The plain scalar with no text: an empty document, or a key with nothing after the colon.
  bool is_empty_plain() const {
    return kind == Kind::Scalar && style == ScalarStyle::Plain && text.empty() && tag.empty();
  }
};

struct YamlEntry {
  YamlNode key;
  YamlNode value;
};

// One document of a YAML text: its top node. The document's own position is its top node's.
struct YamlDocument {
  YamlNode root;
};

}  // namespace platform::yaml
