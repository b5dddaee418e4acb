// Walking a syntax tree: the children of a node, the chain of its ancestors, and a pre-order
// walk of a subtree. All of them use tree cursors, never recursion, so depth costs no stack.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "norvel-core/source.hpp"

namespace norvel_core {

// An owned tree-sitter cursor, deleted when dropped.
class TreeCursor {
 public:
  explicit TreeCursor(const Node& node) : root_(node.root_data()), cursor_(ts_tree_cursor_new(node.raw())) {}
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;
  ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }

  Node current() const { return Node(root_, ts_tree_cursor_current_node(&cursor_)); }
  bool goto_first_child() { return ts_tree_cursor_goto_first_child(&cursor_); }
  bool goto_next_sibling() { return ts_tree_cursor_goto_next_sibling(&cursor_); }
  bool goto_parent() { return ts_tree_cursor_goto_parent(&cursor_); }
  void reset(const Node& node) {
    root_ = node.root_data();
    ts_tree_cursor_reset(&cursor_, node.raw());
  }

 private:
  const SyntaxRootData* root_;
  TSTreeCursor cursor_;
};

// A cursor lent by the calling thread for one walk and handed back when dropped. Making a
// tree-sitter cursor allocates, so walks on the matching path borrow one instead; the thread
// keeps as many as were ever in use at once.
class ScratchCursor {
 public:
  explicit ScratchCursor(const Node& node);
  ScratchCursor(const ScratchCursor&) = delete;
  ScratchCursor& operator=(const ScratchCursor&) = delete;
  ~ScratchCursor();
  TreeCursor& operator*() const { return *cursor_; }
  TreeCursor* operator->() const { return cursor_.get(); }

 private:
  std::unique_ptr<TreeCursor> cursor_;
};

// A single-pass range over nodes produced by `Source::next()`.
template <typename Source>
class NodeRange {
 public:
  struct End {};
  class Iterator {
   public:
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    explicit Iterator(Source* source) : source_(source), current_(source->next()) {}
    Node operator*() const { return *current_; }
    Iterator& operator++() {
      current_ = source_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(End) const { return !current_.has_value(); }

   private:
    Source* source_;
    std::optional<Node> current_;
  };
  Iterator begin() { return Iterator(static_cast<Source*>(this)); }
  End end() { return {}; }
};

// The children of a node in order, named and anonymous, with one cursor.
class NodeChildren : public NodeRange<NodeChildren> {
 public:
  explicit NodeChildren(const Node& node);
  std::optional<Node> next();

 private:
  TreeCursor cursor_;
  std::uint32_t remaining_;
};

inline NodeChildren node_children(const Node& node) { return NodeChildren(node); }

// The nodes from the root of the tree down to the node's parent; empty for the root.
std::vector<Node> node_ancestors(const Node& node);

// The start node and every node below it, parents before children, children in order.
class PreOrder : public NodeRange<PreOrder> {
 public:
  explicit PreOrder(const Node& start) : cursor_(start) {}
  std::optional<Node> next();

 private:
  TreeCursor cursor_;
  bool started_ = false;
  bool done_ = false;
};

inline PreOrder pre_order(const Node& start) { return PreOrder(start); }

}  // namespace norvel_core
