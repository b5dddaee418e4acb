// Stops the process on a broken internal invariant.
#include "platform/invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace platform {

void invariant_failure(std::string_view message) {
  std::fprintf(stderr, "zarvek: internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
