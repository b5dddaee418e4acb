// A place in a text as people read it: 1-based line and 1-based column. Readers put it on
// their errors and nodes; the line index computes it from byte offsets.
#pragma once

#include <cstddef>

namespace platform {

struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

}  // namespace platform
