// Reading the leaves of a parse into plain values.
#include "norvel-core/parsed_leaves.hpp"

#include <tree_sitter/api.h>

#include <utility>

namespace norvel_core {

ParsedLeaves parsed_leaves(const SyntaxRoot& root) {
  ParsedLeaves out;
  out.text = std::string(root.text());
  const TSNode top = ts_tree_root_node(root.tree());
  out.has_error = ts_node_has_error(top);
  // The byte ranges of the current node's ancestors ride along, the nearest last, so a leaf's
  // parent is known without asking the tree, which finds a parent by descending from the root.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ancestors;
  TSTreeCursor cursor = ts_tree_cursor_new(top);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (ts_node_child_count(node) == 0 && end > start) {
      ParsedLeaf leaf{.start = start,
                      .end = end,
                      .kind_id = ts_node_symbol(node),
                      .grammar_kind_id = ts_node_grammar_symbol(node),
                      .named = ts_node_is_named(node),
                      .has_parent = !ancestors.empty()};
      if (leaf.has_parent) std::tie(leaf.parent_start, leaf.parent_end) = ancestors.back();
      out.leaves.push_back(leaf);
    }
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      ancestors.emplace_back(start, end);
      continue;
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
  return out;
}

}  // namespace norvel_core
