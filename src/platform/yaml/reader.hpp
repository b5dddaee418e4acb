// The YAML reader: splits a text into documents and turns each into a positioned node tree
// (libyaml events underneath). Aliases become copies of their anchored nodes; nesting and
// alias expansion are bounded so that a hostile text cannot exhaust memory or stack.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"

namespace platform::yaml {

struct YamlLimits {
  // Mappings and sequences that may be open at once; the one met with no level left fails
  // with "recursion limit exceeded".
  std::size_t max_depth = 128;
  // Nodes copied by alias expansion in one document, per parser event of that document;
  // beyond it the document fails with "repetition limit exceeded".
  std::size_t alias_expansions_per_event = 100;
  // Bytes of nodes (each node's record and its texts) that alias expansion may copy into one
  // document: the per-event bound alone would let a short text of nested anchors grow to
  // gigabytes before it is spent. Beyond it the document fails with "repetition limit
  // exceeded", before the copy is made.
  std::size_t max_alias_bytes = std::size_t{64} << 20;
};

// The documents of `text` in order. Reading stops at the first document that fails (a syntax
// error, an unknown anchor, a limit): that failure is the last element, with the parser's
// message and position. An empty text has no documents.
std::vector<std::expected<YamlDocument, ReadError>> read_yaml_documents(std::string_view text,
                                                                        const YamlLimits& limits = {});

}  // namespace platform::yaml
