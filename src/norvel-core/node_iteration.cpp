// Cursor-driven iteration over children, ancestors and subtrees.
#include "norvel-core/node_iteration.hpp"

#include <memory>

namespace norvel_core {
namespace {

// The cursors of one thread that no walk holds now.
std::vector<std::unique_ptr<TreeCursor>>& idle_cursors() {
  thread_local std::vector<std::unique_ptr<TreeCursor>> idle;
  return idle;
}

}  // namespace

ScratchCursor::ScratchCursor(const Node& node) {
  auto& idle = idle_cursors();
  if (idle.empty()) {
    cursor_ = std::make_unique<TreeCursor>(node);
  } else {
    cursor_ = std::move(idle.back());
    idle.pop_back();
    cursor_->reset(node);
  }
}

ScratchCursor::~ScratchCursor() { idle_cursors().push_back(std::move(cursor_)); }

NodeChildren::NodeChildren(const Node& node) : cursor_(node), remaining_(node.child_count()) {
  if (remaining_ > 0) cursor_.goto_first_child();
}

std::optional<Node> NodeChildren::next() {
  if (remaining_ == 0) return std::nullopt;
  Node current = cursor_.current();
  cursor_.goto_next_sibling();
  --remaining_;
  return current;
}

std::vector<Node> node_ancestors(const Node& node) {
  std::vector<Node> chain;
  chain.reserve(4);
  const TSNode target = node.raw();
  TSNode current = ts_tree_root_node(target.tree);
  while (current.id != target.id) {
    chain.emplace_back(node.root_data(), current);
    current = ts_node_child_with_descendant(current, target);
    if (ts_node_is_null(current)) break;  // not below the root: cannot happen for a node of the tree
  }
  return chain;
}

std::optional<Node> PreOrder::next() {
  if (done_) return std::nullopt;
  if (!started_) {
    started_ = true;
    return cursor_.current();
  }
  if (cursor_.goto_first_child()) return cursor_.current();
  // The cursor is rooted at the start node: it can neither leave it sideways nor climb above it.
  while (!cursor_.goto_next_sibling()) {
    if (!cursor_.goto_parent()) {
      done_ = true;
      return std::nullopt;
    }
  }
  return cursor_.current();
}

}  // namespace norvel_core
