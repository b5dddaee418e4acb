// A map from node ids to small values with open addressing: no allocation per entry, and the
// entries of one tree sit in one array, so a scan that remembers every node of a large file
// stays cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvel_config {

// Keys are node ids, which are never 0 (0 marks a free slot).
template <typename V>
class IdMap {
 public:
  V* find(std::uintptr_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.key == key) return &slot.value;
      if (slot.key == 0) return nullptr;
    }
  }

  void insert_or_assign(std::uintptr_t key, V value) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.key == key) {
        slot.value = value;
        return;
      }
      if (slot.key == 0) {
        slot = Slot{key, value};
        ++size_;
        return;
      }
    }
  }

  void clear() {
    slots_.clear();
    size_ = 0;
  }

 private:
  struct Slot {
    std::uintptr_t key = 0;
    V value{};
  };

  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t slot_of(std::uintptr_t key) const {
    // Node ids are addresses of tree-sitter's subtrees; neighbouring nodes mostly sit near
    // each other in memory, so plain address bits keep the lookups of a walk close together.
    return static_cast<std::size_t>(key >> 4) & mask();
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.key != 0) insert_or_assign(slot.key, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace norvel_config
