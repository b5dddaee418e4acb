// tree-sitter's allocator, counting per thread.
#include "norvel-core/parse_work.hpp"

#include <tree_sitter/api.h>

#include <cstdlib>
#include <string>

#include "norvel-language/parser_runtime.h"
#include "platform/alloc/parse_allocator.hpp"
#include "platform/invariant.hpp"

namespace norvel_core {

namespace {

thread_local std::uint64_t bytes_asked = 0;
// the parse that the allocator watches on this thread, and the count past which it stops
thread_local TSParser* watched_parser = nullptr;
thread_local std::uint64_t watched_limit = UINT64_MAX;

// The allocator behind the counting: the parse allocator, or the C library's where there is
// none (under AddressSanitizer, which then checks every tree).
const platform::AllocatorFunctions& underlying() {
  static const platform::AllocatorFunctions functions = [] {
    platform::AllocatorFunctions chosen = platform::parse_allocator();
    if (chosen.malloc == nullptr) chosen = {std::malloc, std::calloc, std::realloc, std::free};
    return chosen;
  }();
  return functions;
}

// tree-sitter does not check what its allocator returns: running out of memory stops the
// process here, with the size, instead of in the parser at the next write.
void* checked(void* block, std::size_t size) {
  if (block == nullptr && size > 0) {
    platform::invariant_failure("tree-sitter could not allocate " + std::to_string(size) + " bytes");
  }
  return block;
}

void count_asked(std::size_t size) {
  bytes_asked += size;
  if (bytes_asked > watched_limit) zarvek_parser_check_at_next_operation(watched_parser);
}

void* counted_malloc(std::size_t size) {
  count_asked(size);
  return checked(underlying().malloc(size), size);
}

void* counted_calloc(std::size_t count, std::size_t size) {
  count_asked(count * size);
  return checked(underlying().calloc(count, size), count * size);
}

void* counted_realloc(void* block, std::size_t size) {
  count_asked(size);
  return checked(underlying().realloc(block, size), size);
}

void counted_free(void* block) { underlying().free(block); }

}  // namespace

void use_counting_parse_allocator() {
  static const bool installed = [] {
    (void)underlying();
    ts_set_allocator(counted_malloc, counted_calloc, counted_realloc, counted_free);
    return true;
  }();
  (void)installed;
}

std::uint64_t parse_bytes_asked_on_thread() { return bytes_asked; }

std::uint64_t parse_bytes_room_on_thread() { return bytes_asked >= watched_limit ? 0 : watched_limit - bytes_asked; }

ParseMemoryWatch::ParseMemoryWatch(TSParser* parser, std::uint64_t limit) {
  if (watched_parser != nullptr) platform::invariant_failure("a parse is already watched on this thread");
  watched_parser = parser;
  watched_limit = limit;
}

ParseMemoryWatch::~ParseMemoryWatch() {
  watched_parser = nullptr;
  watched_limit = UINT64_MAX;
}

}  // namespace norvel_core
