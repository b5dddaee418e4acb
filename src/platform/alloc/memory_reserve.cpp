// The reserve's region, mapped with mmap so that it is the system's address space and no
// allocator's: giving it out does not depend on what the allocator that ran out still holds.
#include "platform/alloc/memory_reserve.hpp"

#include <sys/mman.h>

#include <cstring>

namespace platform {

namespace {

// Each block begins with a header that holds its size, and every block and header are aligned
// for any type.
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kHeader = kAlign;

std::size_t rounded_up(std::size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

}  // namespace

MemoryReserve::MemoryReserve(std::size_t bytes) {
  // Never touched before it is needed, so the system commits nothing to it until then.
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return;
  begin_ = static_cast<char*>(region);
  end_ = begin_ + bytes;
  next_ = begin_;
}

MemoryReserve::~MemoryReserve() {
  if (begin_ != nullptr) munmap(begin_, capacity());
}

void* MemoryReserve::take(std::size_t size, bool zeroed) {
  const std::lock_guard hold(lock_);
  const std::size_t room = static_cast<std::size_t>(end_ - next_);
  if (size > room || rounded_up(size) + kHeader > room) return nullptr;
  char* block = next_ + kHeader;
  std::memcpy(next_, &size, sizeof size);
  next_ = block + rounded_up(size);
  ++blocks_;
  // a region used before holds what its earlier blocks held
  if (zeroed) std::memset(block, 0, size);
  return block;
}

void MemoryReserve::release(void* block) {
  if (block == nullptr) return;
  const std::lock_guard hold(lock_);
  if (--blocks_ == 0) next_ = begin_;
}

std::size_t MemoryReserve::size_of(const void* block) const {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<const char*>(block) - kHeader, sizeof size);
  return size;
}

std::size_t MemoryReserve::in_use() const {
  const std::lock_guard hold(lock_);
  return static_cast<std::size_t>(next_ - begin_);
}

}  // namespace platform
