// Parent, sibling and position links of one syntax tree, recorded in one pre-order walk.
// Tree-sitter finds a node's parent by descending from the root and its siblings by scanning
// the parent's children, so a scan that asks for the parent or the neighbours of every node
// would be quadratic on deep or long code. `TreeLinks` walks the tree once with a cursor and
// numbers its nodes in pre-order; every later question (parent, siblings, position among the
// named children, the range of a subtree) is an array lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "norvel-config/id_map.hpp"
#include "norvel-config/match_recursion.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/source.hpp"

namespace norvel_config {

// Ownership and lifetime: one `TreeLinks` per thread, kept from file to file. It records the
// tree of the first node it is asked about and keeps that record until it is asked about a
// node of another tree; trees are told apart by their generation (`SyntaxRootData`), never by
// address, so a new tree allocated where an old one lay is recorded afresh. The tables are
// sized from the tree's node count before the walk and only ever grow: after the largest tree
// a thread meets, recording allocates nothing and clears nothing beyond what it writes.
// Not thread-safe: a thread's links are its own. The nodes it hands out are valid while their
// tree lives; the links must not be asked about a tree after its `SyntaxRoot` is gone.
class TreeLinks {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // One node of the recorded tree with its kind and end (read once, when recorded) and its
  // number in the tree's pre-order. A scan walks the tree as the sites `0 .. size() - 1`.
  // A node not looked up in the links is a site numbered `kNone`; every field must be given,
  // so that no site carries an end that is not its node's.
  struct Site {
    Site(const norvel_core::Node& at, std::uint32_t number, std::uint16_t kind_id, std::uint32_t end)
        : node(at), index(number), kind(kind_id), end_byte(end) {}

    norvel_core::Node node;
    std::uint32_t index;
    std::uint16_t kind;
    std::uint32_t end_byte;
    // The node's text, without reading the node again.
    std::string_view text() const { return node.slice(node.start_byte(), end_byte); }
  };

  TreeLinks() = default;
  TreeLinks(const TreeLinks&) = delete;
  TreeLinks& operator=(const TreeLinks&) = delete;
  TreeLinks(TreeLinks&&) noexcept = default;
  TreeLinks& operator=(TreeLinks&&) noexcept = default;

  // Records the tree of `node` unless it is the tree recorded last.
  void use_tree(const norvel_core::Node& node);
  // Drops every table when they have room for more than `nodes` nodes: a thread that met one
  // very large tree does not keep its tables for the rest of the run (a bundle of a few
  // megabytes records millions of nodes, some 64 bytes each). Recording starts afresh.
  void release_beyond(std::size_t nodes);
  // The pre-order number of a node of the recorded tree (recording its tree first when it is
  // another); found by node id, through a table filled on the first such question per tree.
  std::uint32_t index_of(const norvel_core::Node& node);

  // Nodes of the recorded tree.
  std::uint32_t size() const { return size_; }
  Site site(std::uint32_t index) const {
    return Site{node(index), index, entries_[index].kind, entries_[index].end_byte};
  }
  norvel_core::Node node(std::uint32_t index) const { return norvel_core::Node(root_data_, entries_[index].node); }
  std::uint16_t kind(std::uint32_t index) const { return entries_[index].kind; }

  // Links by pre-order number; `kNone` where there is no such node.
  std::uint32_t parent(std::uint32_t index) const { return entries_[index].parent; }
  // One past the last node of the subtree: the subtree is `index .. subtree_end(index) - 1`.
  std::uint32_t subtree_end(std::uint32_t index) const { return entries_[index].end; }
  std::uint32_t first_child(std::uint32_t index) const { return index + 1 < entries_[index].end ? index + 1 : kNone; }
  std::uint32_t next_sibling(std::uint32_t index) const {
    const Entry& entry = entries_[index];
    if (entry.parent == kNone) return kNone;
    return entry.end < entries_[entry.parent].end ? entry.end : kNone;
  }
  std::uint32_t prev_sibling(std::uint32_t index) const { return entries_[index].prev; }
  // The node's place among all children of its parent, and among the named ones (`kNone`
  // for an anonymous node); how many of a node's children are named.
  std::uint32_t position(std::uint32_t index) const { return entries_[index].position; }
  std::uint32_t named_position(std::uint32_t index) const { return entries_[index].named_position; }
  std::uint32_t named_child_count(std::uint32_t index) const { return entries_[index].named_children; }

  // Facts about the recorded tree's nodes that one part of a compiled rule computes on demand
  // and reuses for the rest of the tree: which node a relational search finds from a node, the
  // places that `nthChild` with `ofRule` counts among a parent's children. A memo belongs to
  // the rule part whose `memo_id` it was asked for, and is emptied whenever another tree is
  // recorded, without touching its table.
  class Memo {
   public:
    // The fact recorded for the node numbered `index`, if any.
    std::optional<std::uint32_t> get(std::uint32_t index) const {
      const Slot& slot = slots_[index];
      return slot.stamp == stamp_ ? std::optional<std::uint32_t>(slot.value) : std::nullopt;
    }
    void set(std::uint32_t index, std::uint32_t value) { slots_[index] = Slot{stamp_, value}; }
    // Forgets the fact recorded for the node numbered `index`.
    void clear(std::uint32_t index) { slots_[index] = Slot{}; }
    // Free room for facts that take more than one number per node; empty for each new tree.
    std::vector<std::uint32_t> values;

   private:
    friend class TreeLinks;
    struct Slot {
      std::uint32_t stamp = 0;  // 0: never set
      std::uint32_t value = 0;
    };
    // Makes the memo hold nothing for a tree of `size` nodes recorded under `stamp`.
    void start(std::uint32_t stamp, std::uint32_t size);

    std::uint32_t stamp_ = 0;
    std::vector<Slot> slots_;
  };
  // The memo of the rule part numbered `memo_id` for the recorded tree. Memos are found by
  // that number, never by address, so a rule built where a dropped one lay starts afresh.
  Memo& memo_for(std::uint64_t memo_id);

  // The state of the matches running on these links and the outcomes of utilities that use
  // captures, remembered for the recorded tree (match_recursion.hpp); emptied with the memos.
  MatchRecursion recursion;

 private:
  // Trivial on purpose: the table is allocated without being cleared, and each recorded node
  // writes its whole entry.
  struct Entry {
    TSNode node;
    std::uint32_t parent;
    std::uint32_t end;
    std::uint32_t prev;
    std::uint32_t position;
    std::uint32_t named_position;
    std::uint32_t named_children;
    std::uint32_t end_byte;
    std::uint16_t kind;
  };
  void record(const norvel_core::Node& root);
  void reserve(std::size_t count);

  std::uint64_t generation_ = 0;  // of the recorded tree; 0: none yet
  const norvel_core::SyntaxRootData* root_data_ = nullptr;
  std::unique_ptr<Entry[]> entries_;
  std::size_t capacity_ = 0;
  std::uint32_t size_ = 0;
  bool ids_known_ = false;
  IdMap<std::uint32_t> index_of_id_;
  std::optional<norvel_core::TreeCursor> cursor_;
  // One per open node of the walk: its number, its last child so far, its named children.
  struct Open {
    std::uint32_t index;
    std::uint32_t last_child;
    std::uint32_t children;
    std::uint32_t named;
  };
  std::vector<Open> open_;
  // Numbers the recorded trees for the memos; never 0.
  std::uint32_t stamp_ = 0;
  std::vector<std::unique_ptr<Memo>> memos_;
  IdMap<std::uint32_t> memo_of_id_;  // memo id -> place in `memos_`
};

// A site of a node that no recorded tree has numbered (`index` is `kNone`): its place is looked
// up in the links when a match needs it.
inline TreeLinks::Site bare_site(const norvel_core::Node& node) {
  return TreeLinks::Site{node, TreeLinks::kNone, node.kind_id(), node.end_byte()};
}

}  // namespace norvel_config
