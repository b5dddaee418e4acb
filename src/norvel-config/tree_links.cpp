// Remembered parent and child links of a syntax tree.
#include "norvel-config/tree_links.hpp"

#include <algorithm>

#include "norvel-core/node_iteration.hpp"

namespace norvel_config {

using norvel_core::Node;

void TreeLinks::use_tree(const Node& node) {
  if (node.raw().tree == tree_) return;
  tree_ = node.raw().tree;
  families_.clear();
  family_of_.clear();
  links_.clear();
  parent_of_.clear();
  known_parents_.clear();
  root_.reset();
  chunks_.clear();
}

std::span<Node> TreeLinks::allocate(std::size_t count) {
  constexpr std::size_t kChunk = 4096;
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < count) {
    chunks_.emplace_back().reserve(std::max(kChunk, count));
  }
  std::vector<Node>& chunk = chunks_.back();
  const std::size_t start = chunk.size();
  // filled with placeholders and overwritten by the caller; never grows past its capacity
  chunk.insert(chunk.end(), count, Node(nullptr, TSNode{}));
  return std::span<Node>(chunk.data() + start, count);
}

const TreeLinks::Children& TreeLinks::expand(const Node& parent) {
  if (const std::uint32_t* found = family_of_.find(parent.id())) return families_[*found];
  const auto family = static_cast<std::uint32_t>(families_.size());
  const std::span<Node> all = allocate(parent.child_count());
  std::size_t filled = 0;
  std::uint32_t named = 0;
  for (Node child : norvel_core::node_children(parent)) {
    Link link{family, static_cast<std::uint32_t>(filled), kUnnamed};
    if (child.is_named()) link.named_index = named++;
    links_.insert_or_assign(child.id(), link);
    all[filled++] = child;
  }
  const std::span<Node> named_children = allocate(named);
  std::size_t next = 0;
  for (const Node& child : all) {
    if (child.is_named()) named_children[next++] = child;
  }
  families_.push_back(Children{parent, all, named_children});
  family_of_.insert_or_assign(parent.id(), family);
  return families_.back();
}

std::optional<TreeLinks::Family> TreeLinks::family(const Node& node) {
  use_tree(node);
  const Link* link = links_.find(node.id());
  if (link == nullptr) {
    std::optional<Node> parent = node.parent();
    if (!parent) return std::nullopt;
    expand(*parent);
    link = links_.find(node.id());
    if (link == nullptr) return std::nullopt;
  }
  const Children& kids = families_[link->family];
  std::optional<std::size_t> named_index;
  if (link->named_index != kUnnamed) named_index = link->named_index;
  return Family{kids.parent, kids.all, link->index, named_index, kids.named.size()};
}

std::optional<Node> TreeLinks::parent(const Node& node) {
  use_tree(node);
  if (const Link* link = links_.find(node.id())) return families_[link->family].parent;
  if (const std::uint32_t* known = parent_of_.find(node.id())) return known_parents_[*known];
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
    if (const Link* link = links_.find(current.id())) {
      out.push_back(families_[link->family].parent);
      continue;
    }
    if (const std::uint32_t* known = parent_of_.find(current.id())) {
      out.push_back(known_parents_[*known]);
      continue;
    }
    // unknown above here: learn the whole chain once, from the root down
    const std::vector<Node> chain = norvel_core::node_ancestors(current);
    if (chain.empty()) {
      root_ = current.id();
      break;
    }
    root_ = chain.front().id();
    const auto remember = [this](const Node& child, const Node& parent) {
      parent_of_.insert_or_assign(child.id(), static_cast<std::uint32_t>(known_parents_.size()));
      known_parents_.push_back(parent);
    };
    for (std::size_t i = 1; i < chain.size(); ++i) remember(chain[i], chain[i - 1]);
    remember(current, chain.back());
  }
  return out;
}

std::span<const Node> TreeLinks::named_children(const Node& node) {
  use_tree(node);
  return expand(node).named;
}

}  // namespace norvel_config
