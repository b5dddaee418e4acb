// Memory set aside for when the system refuses any more: one region of address space, mapped
// once and never touched until it is needed (so that it costs no memory, only room in the
// process's address space), from which blocks are then handed out one after the other.
//
// Ownership: the reserve owns its region and unmaps it when it is destroyed, which must not
// happen while a block of it is in use. A block belongs to whoever took it until it is given
// back with `release`.
// Invariants: blocks are taken in order and never reused one by one; once every block taken is
// given back, the whole region is free again. A block is aligned for any type.
// Thread safety: every member may be called from any thread at the same time; `holds` takes no
// lock, the others one lock of the reserve's own.
#pragma once

#include <cstddef>
#include <mutex>

namespace platform {

class MemoryReserve {
 public:
  // Maps `bytes` of address space; a reserve that the system refused holds nothing (`capacity()`
  // is 0) and gives no block.
  explicit MemoryReserve(std::size_t bytes);
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;
  ~MemoryReserve();

  // A block of at least `size` bytes, or null when the rest of the region is smaller. With
  // `zeroed`, its bytes are 0.
  void* take(std::size_t size, bool zeroed);
  // Gives back a block of this reserve.
  void release(void* block);
  // Whether `block` lies in this reserve's region.
  bool holds(const void* block) const { return block >= begin_ && block < end_; }
  // The size that `take` was asked for `block`, a block of this reserve.
  std::size_t size_of(const void* block) const;

  std::size_t capacity() const { return static_cast<std::size_t>(end_ - begin_); }
  // The bytes of the region that the blocks in use keep from being taken, their headers included.
  std::size_t in_use() const;

 private:
  char* begin_ = nullptr;
  char* end_ = nullptr;
  mutable std::mutex lock_;
  char* next_ = nullptr;    // where the next block begins
  std::size_t blocks_ = 0;  // blocks taken and not given back
};

}  // namespace platform
