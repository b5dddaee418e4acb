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
  parents_.clear();
  root_.reset();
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
  use_tree(node);
  if (auto link = links_.find(node.id()); link != links_.end()) return children_.at(link->second.parent).parent;
  if (auto known = parents_.find(node.id()); known != parents_.end()) return known->second;
  auto found = family(node);
  if (!found) return std::nullopt;
  return found->parent;
}

std::vector<Node> TreeLinks::ancestors(const Node& node) {
  use_tree(node);
  std::vector<Node> out;
  std::optional<Node> first = parent(node);
  if (!first) return out;
  out.push_back(*first);
  while (out.back().id() != root_) {
    const Node current = out.back();
    if (auto link = links_.find(current.id()); link != links_.end()) {
      out.push_back(children_.at(link->second.parent).parent);
      continue;
    }
    if (auto known = parents_.find(current.id()); known != parents_.end()) {
      out.push_back(known->second);
      continue;
    }
    // unknown above here: learn the whole chain once, from the root down
    const std::vector<Node> chain = norvel_core::node_ancestors(current);
    if (chain.empty()) {
      root_ = current.id();
      break;
    }
    root_ = chain.front().id();
    for (std::size_t i = 1; i < chain.size(); ++i) parents_.insert_or_assign(chain[i].id(), chain[i - 1]);
    parents_.insert_or_assign(current.id(), chain.back());
  }
  return out;
}

std::span<const Node> TreeLinks::named_children(const Node& node) {
  use_tree(node);
  return expand(node).named;
}

}  // namespace norvel_config
