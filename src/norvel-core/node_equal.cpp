// Structural node equality, walked iteratively in lockstep over the two trees.
#include "norvel-core/node_equal.hpp"

#include "norvel-core/node_iteration.hpp"

namespace norvel_core {
namespace {

enum class Shallow { Equal, Different, CompareChildren };

Shallow compare_shallow(const Node& a, const Node& b) {
  if (a == b && a.root_data() == b.root_data()) return Shallow::Equal;
  if (a.named_child_count() > 0 && b.named_child_count() > 0) {
    if (a.kind_id() != b.kind_id() || a.child_count() != b.child_count()) return Shallow::Different;
    return Shallow::CompareChildren;
  }
  return a.text() == b.text() ? Shallow::Equal : Shallow::Different;
}

}  // namespace

bool node_equal(const Node& a, const Node& b) {
  Shallow top = compare_shallow(a, b);
  if (top != Shallow::CompareChildren) return top == Shallow::Equal;
  // Both cursors always stand on the children at the same position below equal parents,
  // and equal parents have equally many children, so the two walks move in step.
  ScratchCursor left_cursor(a);
  ScratchCursor right_cursor(b);
  TreeCursor& left = *left_cursor;
  TreeCursor& right = *right_cursor;
  left.goto_first_child();
  right.goto_first_child();
  std::size_t depth = 1;
  while (true) {
    const Shallow step = compare_shallow(left.current(), right.current());
    if (step == Shallow::Different) return false;
    if (step == Shallow::CompareChildren) {
      left.goto_first_child();
      right.goto_first_child();
      ++depth;
      continue;
    }
    while (true) {
      const bool left_moved = left.goto_next_sibling();
      const bool right_moved = right.goto_next_sibling();
      if (left_moved != right_moved) return false;
      if (left_moved) break;
      left.goto_parent();
      right.goto_parent();
      if (--depth == 0) return true;
    }
  }
}

}  // namespace norvel_core
