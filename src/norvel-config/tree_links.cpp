// Remembered parent and child links of a syntax tree.
#include "norvel-config/tree_links.hpp"

#include "norvel-core/node_iteration.hpp"

namespace norvel_config {

using norvel_core::Node;

void TreeLinks::use_tree(const Node& node) {
  if (node.raw().tree == tree_) return;
  tree_ = node.raw().tree;
  children_.clear();
  links_.clear();
}

TreeLinks::Children& TreeLinks::expand(const Node& parent) {
  auto found = children_.find(parent.id());
  if (found != children_.end()) return found->second;
  Children kids{parent, {}, {}};
  kids.all.reserve(parent.child_count());
  for (Node child : norvel_core::node_children(parent)) {
    std::optional<std::uint32_t> named_index;
    if (child.is_named()) {
      named_index = static_cast<std::uint32_t>(kids.named.size());
      kids.named.push_back(child);
    }
    links_.insert_or_assign(child.id(), Link{parent.id(), static_cast<std::uint32_t>(kids.all.size()), named_index});
    kids.all.push_back(child);
  }
  return children_.emplace(parent.id(), std::move(kids)).first->second;
}

std::optional<TreeLinks::Family> TreeLinks::family(const Node& node) {
  use_tree(node);
  auto link = links_.find(node.id());
  if (link == links_.end()) {
    std::optional<Node> parent = node.parent();
    if (!parent) return std::nullopt;
    expand(*parent);
    link = links_.find(node.id());
    if (link == links_.end()) return std::nullopt;
  }
  const Children& kids = children_.at(link->second.parent);
  return Family{kids.parent, kids.all, link->second.index, link->second.named_index, kids.named.size()};
}

std::optional<Node> TreeLinks::parent(const Node& node) {
  auto found = family(node);
  if (!found) return std::nullopt;
  return found->parent;
}

std::span<const Node> TreeLinks::named_children(const Node& node) {
  use_tree(node);
  return expand(node).named;
}

}  // namespace norvel_config
