// Parent and sibling links of one syntax tree, remembered as they are found. Tree-sitter finds
// a node's parent and siblings by scanning the parent's children from the start, which costs
// the node's position for every lookup; a scan that asks for the siblings of every element of
// a long list would be quadratic. `TreeLinks` walks a parent's children once, with a cursor,
// and answers every later question about them in constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <deque>
#include <vector>

#include "norvel-config/id_map.hpp"
#include "norvel-core/source.hpp"

namespace norvel_core {
struct SyntaxRootData;
}

namespace norvel_config {

// Meant for the nodes of one tree at a time (a new tree clears what was remembered), and for
// one thread: each scanning thread keeps its own, per file. It must not outlive the tree
// whose nodes it was given.
class TreeLinks {
 public:
  struct Family {
    norvel_core::Node parent;
    std::span<const norvel_core::Node> children;  // all children, named and anonymous, in order
    std::size_t index;                            // the node's place among them
    std::optional<std::size_t> named_index;       // its place among the named children
    std::size_t named_count;                      // how many children are named
  };
  // The node's parent, its children and the node's index; none for the root.
  std::optional<Family> family(const norvel_core::Node& node);
  std::optional<norvel_core::Node> parent(const norvel_core::Node& node);
  // The ancestors of a node from its parent up to the root.
  std::vector<norvel_core::Node> ancestors(const norvel_core::Node& node);
  // The named children of a node, in order.
  std::span<const norvel_core::Node> named_children(const norvel_core::Node& node);

 private:
  struct Children {
    norvel_core::Node parent;
    std::span<const norvel_core::Node> all;
    std::span<const norvel_core::Node> named;
  };
  static constexpr std::uint32_t kUnnamed = 0xFFFFFFFF;
  struct Link {
    std::uint32_t family = 0;  // index into families_
    std::uint32_t index = 0;
    std::uint32_t named_index = kUnnamed;
  };
  void use_tree(const norvel_core::Node& node);
  const Children& expand(const norvel_core::Node& parent);
  // Room for `count` nodes that never moves, so the spans handed out stay valid.
  std::span<norvel_core::Node> allocate(std::size_t count);

  const TSTree* tree_ = nullptr;
  std::deque<Children> families_;  // a deque: references stay valid as it grows
  IdMap<std::uint32_t> family_of_;  // parent id -> index into families_
  IdMap<Link> links_;               // child id -> its family and places
  // Parents learnt from chains of ancestors, for nodes whose siblings were not needed.
  IdMap<std::uint32_t> parent_of_;  // node id -> index into known_parents_
  std::vector<norvel_core::Node> known_parents_;
  std::optional<std::uintptr_t> root_;
  // Storage of the children lists: chunks that are filled but never reallocated.
  std::vector<std::vector<norvel_core::Node>> chunks_;
};

}  // namespace norvel_config
