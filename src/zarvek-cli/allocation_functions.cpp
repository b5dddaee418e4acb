// The program's global allocation functions, over malloc (mimalloc, which takes it over), that do
// what the standard asks of them when memory is refused: call the new-handler and ask again, and
// throw std::bad_alloc when there is none. mimalloc's own, built as C, abort the process without
// a word instead, so no refusal could ever be caught or reported. Part of the program alone: a
// test binary keeps its allocation functions (some count allocations with their own).
//
// Under AddressSanitizer its allocator keeps its own functions, which check every block.
#if !defined(__SANITIZE_ADDRESS__)

#include <cstdlib>
#include <new>

#include "platform/alloc/out_of_memory.hpp"

namespace {

// The block `ask` gives, asked again after each call of the new-handler while it is refused.
template <class Ask>
void* until_given(Ask ask) {
  for (;;) {
    if (void* block = ask()) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) platform::throw_refused_memory();
    handler();
  }
}

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  return until_given([size] { return std::malloc(size); });
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  const auto alignment = static_cast<std::size_t>(align);
  // aligned_alloc takes a size that is a multiple of the alignment
  const std::size_t rounded = size == 0 ? alignment : (size + alignment - 1) / alignment * alignment;
  if (rounded < size) throw std::bad_alloc();
  return until_given([alignment, rounded] { return std::aligned_alloc(alignment, rounded); });
}

template <class Allocate>
void* or_null(Allocate allocate_block) noexcept {
  try {
    return allocate_block();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return or_null([&] { return allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return or_null([&] { return allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return or_null([&] { return allocate_aligned(size, align); });
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return or_null([&] { return allocate_aligned(size, align); });
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

#endif
