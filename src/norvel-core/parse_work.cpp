// tree-sitter's allocator, counting per thread, waiting where memory may come back, and serving
// a watched parse from the reserve once it has run out.
#include "norvel-core/parse_work.hpp"

#include <malloc.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "norvel-language/parser_runtime.h"
#include "platform/alloc/memory_reserve.hpp"
#include "platform/alloc/out_of_memory.hpp"
#include "platform/alloc/parse_allocator.hpp"
#include "platform/invariant.hpp"

namespace norvel_core {

namespace {

// Room for the rest of the action under way of the parse that holds it, one at a time, and for
// the release of what that parse built.
constexpr std::size_t kReserveBytes = std::size_t{64} << 20;

thread_local std::uint64_t bytes_asked = 0;
// the turn of the parse watched on this thread among the parses under way (null without one),
// with the parser under way (null before it is made and once the parse has ended) and the count
// past which it stops
thread_local platform::MemoryRefusals::Watch* watch = nullptr;
thread_local TSParser* watched_parser = nullptr;
thread_local std::uint64_t watched_limit = UINT64_MAX;
// whether the watched parse has run out: the system refused it, and it holds the reserve
thread_local bool memory_ran_out = false;
// the requests of watched parses still to come before the one that a test has refused, 0 for
// none, and how many are refused from there
thread_local std::uint64_t refusal_countdown = 0;
thread_local std::uint64_t refusals_left = 0;

// The allocator behind the counting: the parse allocator, or the C library's where there is
// none (under AddressSanitizer, which then checks every tree).
const platform::AllocatorFunctions& underlying() {
  static const platform::AllocatorFunctions functions = [] {
    platform::AllocatorFunctions chosen = platform::parse_allocator();
    if (chosen.malloc == nullptr) {
      chosen = {std::malloc, std::calloc, std::realloc, std::free,
                [](const void* block) { return malloc_usable_size(const_cast<void*>(block)); }};
    }
    return chosen;
  }();
  return functions;
}

// Mapped once with the allocator and never unmapped: a tree may be released at any time until
// the process ends, and every release asks whether its blocks lie in the reserve.
platform::MemoryReserve& reserve() {
  static platform::MemoryReserve* const region = new platform::MemoryReserve(kReserveBytes);
  return *region;
}

platform::MemoryRefusals& refusals() { return platform::MemoryRefusals::process(); }

// Whether the system is to be asked: false for the requests that a test refuses.
bool system_asked() {
  if (watch == nullptr || refusal_countdown == 0) return true;
  if (refusal_countdown > 1) {
    --refusal_countdown;
    return true;
  }
  if (refusals_left == 0) return true;
  --refusals_left;
  return false;
}

// After the system refused a request: `ask` asks it again each time memory may have come back,
// as platform/alloc/memory_refusals.hpp orders the waits. Null once the watched parse has run out
// (it stops at its next action), whose requests the reserve serves; outside a watched parse, the
// process ends when no memory can come back.
template <class Ask>
void* asked_again(Ask ask) {
  for (;;) {
    if (watch != nullptr) {
      if (memory_ran_out) return nullptr;
      if (refusals().refused_in_watch(*watch) == platform::MemoryRefusals::Turn::HoldReserve) {
        if (watched_parser != nullptr) zarvek_parser_check_at_next_operation(watched_parser);
        memory_ran_out = true;
        return nullptr;
      }
    } else if (!refusals().wait_for_release()) {
      platform::end_for_lack_of_memory();
    }
    if (void* block = ask()) return block;
  }
}

// A block of the reserve for a parse that has run out. tree-sitter does not check what its
// allocator returns, so a request that the reserve cannot serve ends the process here, for want
// of memory, instead of in the parser at the next write.
void* from_reserve(std::size_t size, bool zeroed) {
  if (void* block = reserve().take(size, zeroed)) return block;
  platform::end_for_lack_of_memory();
}

void count_asked(std::size_t size) {
  bytes_asked += size;
  if (bytes_asked > watched_limit && watched_parser != nullptr) zarvek_parser_check_at_next_operation(watched_parser);
}

// A block of `size` bytes, from the system or else the reserve.
void* obtain(std::size_t size) {
  const auto ask = [size] { return system_asked() ? underlying().malloc(size) : nullptr; };
  void* block = ask();
  if (block == nullptr && size > 0) block = asked_again(ask);
  if (block == nullptr && size > 0) block = from_reserve(size, false);
  return block;
}

void* counted_malloc(std::size_t size) {
  count_asked(size);
  return obtain(size);
}

void* counted_calloc(std::size_t count, std::size_t size) {
  // a product past what a size holds is no size the reserve could serve
  if (size != 0 && count > SIZE_MAX / size) {
    platform::invariant_failure("tree-sitter asked for " + std::to_string(count) + " blocks of " +
                                std::to_string(size) + " bytes");
  }
  count_asked(count * size);
  const auto ask = [count, size] { return system_asked() ? underlying().calloc(count, size) : nullptr; };
  void* block = ask();
  if (block == nullptr && count * size > 0) block = asked_again(ask);
  if (block == nullptr && count * size > 0) block = from_reserve(count * size, true);
  return block;
}

void counted_free(void* block) {
  if (reserve().holds(block)) {
    reserve().release(block);
    return;
  }
  underlying().free(block);
}

// A block of the system that the system cannot grow moves to the reserve; a block of the
// reserve moves to a new one, from the system when it gives one. The old block is given back.
void* counted_realloc(void* block, std::size_t size) {
  count_asked(size);
  if (block == nullptr) return obtain(size);
  if (!reserve().holds(block)) {
    const auto ask = [block, size] { return system_asked() ? underlying().realloc(block, size) : nullptr; };
    void* grown = ask();
    if (grown != nullptr || size == 0) return grown;
    grown = asked_again(ask);
    if (grown != nullptr) return grown;
    void* moved = from_reserve(size, false);
    std::memcpy(moved, block, std::min(underlying().usable_size(block), size));
    underlying().free(block);
    return moved;
  }
  void* moved = obtain(std::max<std::size_t>(size, 1));
  std::memcpy(moved, block, std::min(reserve().size_of(block), size));
  reserve().release(block);
  return moved;
}

}  // namespace

void use_counting_parse_allocator() {
  static const bool installed = [] {
    (void)underlying();
    (void)reserve();
    ts_set_allocator(counted_malloc, counted_calloc, counted_realloc, counted_free);
    return true;
  }();
  (void)installed;
}

std::uint64_t parse_bytes_asked_on_thread() { return bytes_asked; }

std::uint64_t parse_bytes_room_on_thread() {
  if (memory_ran_out) return 0;
  return bytes_asked >= watched_limit ? 0 : watched_limit - bytes_asked;
}

bool parse_memory_ran_out_on_thread() { return memory_ran_out; }

std::uint64_t parse_reserve_in_use() { return reserve().in_use(); }

void refuse_parse_allocation_for_test(std::uint64_t nth, std::uint64_t count) {
  refusal_countdown = nth;
  refusals_left = count;
}

ParseMemoryWatch::ParseMemoryWatch(std::uint64_t size) : turn_(platform::MemoryRefusals::process(), size) {
  if (watch != nullptr) platform::invariant_failure("a parse is already watched on this thread");
  watch = &turn_;
  memory_ran_out = false;
}

void ParseMemoryWatch::watch_parser(TSParser* parser, std::uint64_t limit) {
  watched_parser = parser;
  watched_limit = limit;
  if (memory_ran_out) zarvek_parser_check_at_next_operation(parser);
}

void ParseMemoryWatch::parse_ended() {
  watched_parser = nullptr;
  watched_limit = UINT64_MAX;
}

ParseMemoryWatch::~ParseMemoryWatch() {
  parse_ended();
  watch = nullptr;
  memory_ran_out = false;
}

}  // namespace norvel_core
