// A map from node ids to small values with open addressing: no allocation per entry, and the
// entries of one tree sit in one array, so a scan that remembers every node of a large file
// stays cheap. Its table is meant to be kept and reused from tree to tree: emptying it costs
// nothing, and it is sized once for the largest tree it has held.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvel_config {

// Keys are node ids, which are never 0. A slot belongs to the map's current contents only when
// it carries the current generation, so `clear` need not touch the table.
template <typename V>
class IdMap {
 public:
  V* find(std::uintptr_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.generation != generation_) return nullptr;
      if (slot.key == key) return &slot.value;
    }
  }

  void insert_or_assign(std::uintptr_t key, V value) {
    if ((size_ + 1) * 2 > slots_.size()) grow(size_ + 1);
    for (std::size_t i = slot_of(key);; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.generation != generation_) {
        slot = Slot{key, generation_, value};
        ++size_;
        return;
      }
      if (slot.key == key) {
        slot.value = value;
        return;
      }
    }
  }

  // Room for `count` entries without growing.
  void reserve(std::size_t count) {
    if (count * 2 > slots_.size()) grow(count);
  }

  void clear() {
    size_ = 0;
    if (++generation_ != 0) return;
    // once every 2^32 clears, the old generations are wiped so none can come back
    for (Slot& slot : slots_) slot.generation = 0;
    generation_ = 1;
  }

 private:
  struct Slot {
    std::uintptr_t key = 0;
    std::uint32_t generation = 0;  // 0: never used
    V value{};
  };

  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t slot_of(std::uintptr_t key) const {
    // Node ids are addresses of tree-sitter's subtrees; neighbouring nodes mostly sit near
    // each other in memory, so plain address bits keep the lookups of a walk close together.
    return static_cast<std::size_t>(key >> 4) & mask();
  }
  // A table for at least `count` entries at half load, with the current entries moved over.
  void grow(std::size_t count) {
    std::vector<Slot> old = std::move(slots_);
    const std::uint32_t old_generation = generation_;
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(count * 2)), Slot{});
    generation_ = 1;
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.generation == old_generation) insert_or_assign(slot.key, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::uint32_t generation_ = 1;
};

}  // namespace norvel_config
