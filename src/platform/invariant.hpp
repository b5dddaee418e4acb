// Broken internal invariants: a programming error that no input can reach stops the process
// with a fixed message instead of carrying on with corrupt state.
#pragma once

#include <string_view>

namespace platform {

[[noreturn]] void invariant_failure(std::string_view message);

}  // namespace platform
