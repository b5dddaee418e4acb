// Trying a pattern on a node touches no heap once the thread has warmed up, whether the node
// fails or matches: counted by replacing the global allocation functions of this test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "pattern_fixture.hpp"

namespace {
// The count is kept per thread, so an allocation made by some other thread while the patterns are
// tried does not show up in it.
thread_local std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  // malloc may return null for a zero size, which would be taken for exhaustion here, so one byte
  // is asked for instead.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t align) {
  ++allocations;
  const auto alignment = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20 bytes
  // at alignment 16 become 35 / 16 * 16 = 32.
  if (void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

using norvel_core::Node;
using norvel_language::SupportLang;

TEST(MatchAllocation, TryingCandidatesAllocatesNothing) {
  const auto root = pattern_fixture::parse(SupportLang::Python,
                                           "items.append(x)\nitems.extend(y)\nprint(a, b)\nf(g(1), *rest)\n"
                                           "values.append(f(x))\nd[k].append(v)\nx == x\nx == y\n");
  // The nodes are gathered before counting starts, so that neither the tree walk nor the growth of
  // this vector is measured.
  std::vector<Node> nodes;
  for (Node node : norvel_core::pre_order(root.root())) nodes.push_back(node);
  struct Case {
    const char* pattern;
    std::size_t matches;
  };
  const Case cases[] = {
      {"$X.append($Y)", 3}, {"$F($$$ARGS)", 8}, {"print($$$A, b)", 1}, {"$A == $A", 1}, {"f($$$A, *$R)", 1},
  };
  const norvel_core::MetaVarEnv empty;
  for (const Case& c : cases) {
    const auto pattern = pattern_fixture::compile(SupportLang::Python, c.pattern);
    const auto match_all = [&] {
      std::size_t found = 0;
      for (const Node& node : nodes) {
        // A new view over the empty environment for each node keeps the captures of one match from
        // constraining the next.
        norvel_core::EnvView env(empty);
        if (norvel_core::match_pattern(pattern, node, node.kind_id(), env)) ++found;
      }
      return found;
    };
    EXPECT_EQ(match_all(), c.matches) << c.pattern;  // warms the thread's scratch space
    allocations = 0;
    const std::size_t found = match_all();
    // The counter is read before the expectations run, because those may allocate themselves.
    const std::size_t counted = allocations;
    EXPECT_EQ(found, c.matches) << c.pattern;
    EXPECT_EQ(counted, 0u) << c.pattern;
  }
}

}  // namespace
