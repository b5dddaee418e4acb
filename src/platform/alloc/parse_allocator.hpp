// The allocator that tree-sitter's parsers and trees use: mimalloc, which keeps freed memory for
// the next file instead of handing it back to the system and asks for 2 MiB pages where the
// system grants them. A big file's parse allocates hundreds of megabytes in small pieces, and
// with the system allocator a good part of its time went to faulting fresh pages in.
//
// Linking mimalloc makes it the allocator of the whole process as well (it takes over malloc).
// Under AddressSanitizer the functions are absent, so that the sanitizer's allocator keeps
// checking every tree.
#pragma once

#include <cstddef>

namespace platform {

struct AllocatorFunctions {
  void* (*malloc)(std::size_t size) = nullptr;
  void* (*calloc)(std::size_t count, std::size_t size) = nullptr;
  void* (*realloc)(void* block, std::size_t size) = nullptr;
  void (*free)(void* block) = nullptr;
  std::size_t (*usable_size)(const void* block) = nullptr;  // the bytes a block of `malloc` or `realloc` holds
};

// The functions to hand to tree-sitter before its first allocation; all null under
// AddressSanitizer (tree-sitter then keeps its own default). The first call switches on large
// OS pages; any thread may call it, any number of times.
AllocatorFunctions parse_allocator();

}  // namespace platform
