// mimalloc behind the parse allocator's functions.
#include "platform/alloc/parse_allocator.hpp"

#include <mimalloc.h>

namespace platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Large pages cut the page faults of a big parse about a hundredfold; where the system has none
// to give, mimalloc falls back to ordinary pages. mimalloc asks for them only for memory it
// commits at once, which by default it does not for a thread's first segment: every thread
// parses, so every segment is committed at once. Set while the process starts.
[[maybe_unused]] const bool large_pages = [] {
  if (!kSanitized) {
    mi_option_enable(mi_option_large_os_pages);
    mi_option_set(mi_option_eager_commit_delay, 0);
  }
  return true;
}();

}  // namespace

AllocatorFunctions parse_allocator() {
  if constexpr (kSanitized) return {};
  return AllocatorFunctions{mi_malloc, mi_calloc, mi_realloc, mi_free, mi_usable_size};
}

}  // namespace platform
