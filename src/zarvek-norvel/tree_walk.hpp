// The skipping walk of a parsed file: pre-order (a node, then its children first to last, each
// with its subtree; named and anonymous nodes alike), with a tree cursor and no recursion, visiting
// only the nodes whose byte range holds a hit (a subtree without hits is passed over whole). The
// full walk goes through the thread's recorded tree instead (scan.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include <tree_sitter/api.h>

namespace zarvek_norvel {

namespace detail {

// Moves to the next node after the current one's subtree; false at the end of the walk.
inline bool skip_subtree(TSTreeCursor& cursor) {
  while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
    if (!ts_tree_cursor_goto_parent(&cursor)) return false;
  }
  return true;
}

// Deletes the cursor however the walk ends.
struct CursorGuard {
  TSTreeCursor& cursor;
  ~CursorGuard() { ts_tree_cursor_delete(&cursor); }
};

}  // namespace detail

// `hits` ascending. A node is visited when the first hit at or after its start lies before its
// end, so a node of zero length never is.
inline bool holds_hit(std::span<const std::size_t> hits, std::size_t start, std::size_t end) {
  const auto it = std::lower_bound(hits.begin(), hits.end(), start);
  return it != hits.end() && *it < end;
}

template <class Visit>
void walk_skipping(TSNode root, std::span<const std::size_t> hits, Visit&& visit) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  const detail::CursorGuard guard{cursor};
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (holds_hit(hits, ts_node_start_byte(node), ts_node_end_byte(node))) {
      visit(node);
      if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    }
    if (!detail::skip_subtree(cursor)) return;
  }
}

}  // namespace zarvek_norvel
