// A parsed text (`SyntaxRoot`, owning its text and tree-sitter tree) and the `Node` handle
// through which the engine looks at one node of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tree_sitter/api.h>

namespace norvel_core {

class Node;

// What a SyntaxRoot owns. It lives on the heap so that moving a SyntaxRoot never moves
// the text or tree its nodes point into.
struct SyntaxRootData {
  std::string text;
  TSTree* tree = nullptr;
  // Unique to this parse among all parses of the process: what caches of per-tree facts are
  // keyed on, since a new tree may be allocated where an old one lay.
  std::uint64_t generation = 0;
  ~SyntaxRootData();
};

class SyntaxRoot {
 public:
  // Takes ownership of `tree`, which was parsed from exactly `text`, a valid UTF-8 text.
  SyntaxRoot(std::string text, TSTree* tree);

  Node root() const;
  std::string_view text() const { return data_->text; }
  const TSTree* tree() const { return data_->tree; }
  const TSLanguage* language() const { return ts_tree_language(data_->tree); }

 private:
  std::unique_ptr<SyntaxRootData> data_;
};

struct Point {
  std::uint32_t row = 0;
  std::uint32_t column = 0;  // in bytes, as tree-sitter counts
  friend bool operator==(const Point&, const Point&) = default;
};

// One node of a SyntaxRoot. A plain value, valid only while its root lives.
class Node {
 public:
  Node(const SyntaxRootData* root, TSNode node) : root_(root), node_(node) {}

  std::uint16_t kind_id() const { return ts_node_symbol(node_); }
  std::string_view kind() const { return ts_node_type(node_); }
  bool is_named() const { return ts_node_is_named(node_); }
  bool is_missing() const { return ts_node_is_missing(node_); }
  bool is_extra() const { return ts_node_is_extra(node_); }
  bool is_error() const { return ts_node_is_error(node_); }
  bool has_error() const { return ts_node_has_error(node_); }
  bool is_leaf() const { return child_count() == 0; }

  std::uint32_t child_count() const { return ts_node_child_count(node_); }
  std::uint32_t named_child_count() const { return ts_node_named_child_count(node_); }
  std::optional<Node> child(std::uint32_t index) const { return wrap(ts_node_child(node_, index)); }
  std::optional<Node> named_child(std::uint32_t index) const { return wrap(ts_node_named_child(node_, index)); }
  std::optional<Node> child_by_field_id(std::uint16_t field) const {
    return wrap(ts_node_child_by_field_id(node_, field));
  }
  std::optional<Node> parent() const { return wrap(ts_node_parent(node_)); }
  std::optional<Node> next_sibling() const { return wrap(ts_node_next_sibling(node_)); }
  std::optional<Node> prev_sibling() const { return wrap(ts_node_prev_sibling(node_)); }

  std::uint32_t start_byte() const { return ts_node_start_byte(node_); }
  std::uint32_t end_byte() const { return ts_node_end_byte(node_); }
  Point start_point() const { return to_point(ts_node_start_point(node_)); }
  Point end_point() const { return to_point(ts_node_end_point(node_)); }

  // The node's slice of the root's text, borrowed from the root.
  std::string_view text() const;
  // The root's text from byte `start` to byte `end`, with the checks of `text()`: for callers
  // that know a node's end without asking the tree again.
  std::string_view slice(std::size_t start, std::size_t end) const;
  // The whole text of the root the node belongs to.
  std::string_view source() const { return root_->text; }

  // Identity of the node within its tree.
  std::uintptr_t id() const { return reinterpret_cast<std::uintptr_t>(node_.id); }
  friend bool operator==(const Node& a, const Node& b) { return a.node_.id == b.node_.id; }

  const TSNode& raw() const { return node_; }
  const SyntaxRootData* root_data() const { return root_; }

 private:
  std::optional<Node> wrap(TSNode node) const {
    if (ts_node_is_null(node)) return std::nullopt;
    return Node(root_, node);
  }
  static Point to_point(TSPoint p) { return {p.row, p.column}; }

  const SyntaxRootData* root_;
  TSNode node_;
};

// The half-open byte range of a node, as machine-word offsets.
inline std::pair<std::size_t, std::size_t> node_byte_range(const Node& node) {
  return {node.start_byte(), node.end_byte()};
}

}  // namespace norvel_core
