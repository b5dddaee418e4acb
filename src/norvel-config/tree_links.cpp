// Recording a tree's links in one pre-order walk, and looking nodes up in the record.
#include "norvel-config/tree_links.hpp"

#include <algorithm>

namespace norvel_config {

using norvel_core::Node;

void TreeLinks::use_tree(const Node& node) {
  const norvel_core::SyntaxRootData* data = node.root_data();
  if (data->generation == generation_ && generation_ != 0) return;
  generation_ = data->generation;
  root_data_ = data;
  ids_known_ = false;
  index_of_id_.clear();
  recursion.kept.clear();
  if (++stamp_ == 0) {
    // once every 2^32 trees, the old stamps are wiped so none can come back
    for (auto& memo : memos_) {
      std::fill(memo->slots_.begin(), memo->slots_.end(), Memo::Slot{});
      memo->stamp_ = 0;
    }
    stamp_ = 1;
  }
  record(Node(data, ts_tree_root_node(data->tree)));
}

void TreeLinks::release_beyond(std::size_t nodes) {
  if (capacity_ <= nodes) return;
  entries_.reset();
  capacity_ = 0;
  size_ = 0;
  generation_ = 0;
  root_data_ = nullptr;
  ids_known_ = false;
  index_of_id_ = IdMap<std::uint32_t>();
  memos_.clear();
  memo_of_id_ = IdMap<std::uint32_t>();
  recursion.kept = {};
}

void TreeLinks::reserve(std::size_t count) {
  if (count <= capacity_) return;
  std::unique_ptr<Entry[]> grown(new Entry[count]);
  std::copy(entries_.get(), entries_.get() + size_, grown.get());
  entries_ = std::move(grown);
  capacity_ = count;
}

void TreeLinks::record(const Node& root) {
  // The count includes every node the cursor visits; room is checked anyway, so a tree that
  // reports fewer nodes than it has is still recorded whole.
  size_ = 0;
  reserve(ts_node_descendant_count(root.raw()));
  if (cursor_) {
    cursor_->reset(root);
  } else {
    cursor_.emplace(root);
  }
  norvel_core::TreeCursor& cursor = *cursor_;
  open_.clear();
  const auto visit = [&](const Node& current) {
    if (size_ == capacity_) reserve(capacity_ * 2);
    const std::uint32_t index = size_++;
    Entry& entry = entries_[index];
    entry.node = current.raw();
    entry.kind = current.kind_id();
    entry.end_byte = current.end_byte();
    entry.end = kNone;
    entry.named_children = 0;
    if (open_.empty()) {
      entry.parent = kNone;
      entry.prev = kNone;
      entry.position = 0;
      entry.named_position = kNone;
    } else {
      Open& parent = open_.back();
      entry.parent = parent.index;
      entry.prev = parent.last_child;
      entry.position = parent.children++;
      entry.named_position = current.is_named() ? parent.named++ : kNone;
      parent.last_child = index;
    }
    open_.push_back(Open{index, kNone, 0, 0});
  };
  visit(root);
  while (true) {
    if (cursor.goto_first_child()) {
      visit(cursor.current());
      continue;
    }
    // a leaf: close the nodes that are done, up to one that has a next sibling
    while (true) {
      const Open done = open_.back();
      open_.pop_back();
      entries_[done.index].end = size_;
      entries_[done.index].named_children = done.named;
      if (open_.empty()) return;
      if (cursor.goto_next_sibling()) {
        visit(cursor.current());
        break;
      }
      cursor.goto_parent();
    }
  }
}

std::uint32_t TreeLinks::index_of(const Node& node) {
  use_tree(node);
  if (!ids_known_) {
    index_of_id_.reserve(size_);
    for (std::uint32_t i = 0; i < size_; ++i) {
      index_of_id_.insert_or_assign(reinterpret_cast<std::uintptr_t>(entries_[i].node.id), i);
    }
    ids_known_ = true;
  }
  const std::uint32_t* found = index_of_id_.find(node.id());
  // every node of a tree is recorded, so a node of this tree is always found
  return found != nullptr ? *found : kNone;
}

void TreeLinks::Memo::start(std::uint32_t stamp, std::uint32_t size) {
  stamp_ = stamp;
  values.clear();
  if (slots_.size() < size) slots_.resize(size);
}

TreeLinks::Memo& TreeLinks::memo_for(std::uint64_t memo_id) {
  Memo* memo = nullptr;
  if (const std::uint32_t* at = memo_of_id_.find(static_cast<std::uintptr_t>(memo_id))) {
    memo = memos_[*at].get();
  } else {
    memo_of_id_.insert_or_assign(static_cast<std::uintptr_t>(memo_id), static_cast<std::uint32_t>(memos_.size()));
    memo = memos_.emplace_back(std::make_unique<Memo>()).get();
  }
  if (memo->stamp_ != stamp_) memo->start(stamp_, size_);
  return *memo;
}

}  // namespace norvel_config
