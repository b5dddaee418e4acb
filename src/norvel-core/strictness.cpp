// The rule-document names of the strictness levels.
#include "norvel-core/strictness.hpp"

#include <array>

namespace norvel_core {
namespace {
// The order must match the enumerators of `Strictness`, because both functions below convert
// between index and enumerator.
constexpr std::array<std::string_view, 6> kNames{"cst", "smart", "ast", "relaxed", "signature", "template"};
}  // namespace

std::string_view strictness_name(Strictness strictness) { return kNames[static_cast<std::size_t>(strictness)]; }

// The match is exact and case-sensitive: "Smart" gives nullopt.
std::optional<Strictness> strictness_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Strictness>(i);
  }
  return std::nullopt;
}

}  // namespace norvel_core
