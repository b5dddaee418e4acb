// Reading the leaves of a parse into plain values.
#include "norvel-core/parsed_leaves.hpp"

#include <tree_sitter/api.h>

#include "platform/invariant.hpp"

namespace norvel_core {

static_assert(sizeof(ParsedLeaf) == 16);

namespace {

ParsedLeaves walk_parse(const SyntaxRoot& root, ParseWalkVisitor* visitor) {
  ParsedLeaves out;
  out.text = std::string(root.text());
  const TSNode top = ts_tree_root_node(root.tree());
  out.has_error = ts_node_has_error(top);
  // The current node's ancestors ride along, the nearest last, so a leaf's parent is known
  // without asking the tree, which finds a parent by descending from the root; an ancestor
  // enters `parents` with its first leaf.
  struct Ancestor {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t index;  // in `parents`, or none yet
  };
  std::vector<Ancestor> ancestors;
  TSTreeCursor cursor = ts_tree_cursor_new(top);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (visitor != nullptr) visitor->visit(node, static_cast<std::uint32_t>(ancestors.size()));
    // a node without a first child is a leaf
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      ancestors.push_back({start, end, ParsedLeaf::kNoParent});
      continue;
    }
    if (end > start) {
      ParsedLeaf leaf{.start = start,
                      .end = end,
                      .named = ts_node_is_named(node),
                      .kind_id = ts_node_symbol(node),
                      .grammar_kind_id = ts_node_grammar_symbol(node)};
      if (!ancestors.empty()) {
        Ancestor& parent = ancestors.back();
        if (parent.index == ParsedLeaf::kNoParent) {
          if (out.parents.size() >= ParsedLeaf::kNoParent) platform::invariant_failure("a parse's parents fit 31 bits");
          parent.index = static_cast<std::uint32_t>(out.parents.size());
          out.parents.emplace_back(parent.start, parent.end);
        }
        leaf.parent = parent.index;
      }
      out.leaves.push_back(leaf);
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
      ancestors.pop_back();
    }
  }
  ts_tree_cursor_delete(&cursor);
  // the leaves are kept until the rule set is built: no room is spare
  out.leaves.shrink_to_fit();
  out.parents.shrink_to_fit();
  return out;
}

}  // namespace

ParsedLeaves parsed_leaves(const SyntaxRoot& root) { return walk_parse(root, nullptr); }

ParsedLeaves parsed_leaves(const SyntaxRoot& root, ParseWalkVisitor& visitor) { return walk_parse(root, &visitor); }

}  // namespace norvel_core
