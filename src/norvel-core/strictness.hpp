// How strictly a pattern is compared with code: which nodes may be skipped and what must be
// equal, from `Cst` (every node, every text) to `Template` (texts of leaves only).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvel_core {

enum class Strictness : std::uint8_t { Cst, Smart, Ast, Relaxed, Signature, Template };

// The name written in rule documents: "cst", "smart", "ast", "relaxed", "signature", "template".
std::string_view strictness_name(Strictness strictness);
std::optional<Strictness> strictness_from_name(std::string_view name);

}  // namespace norvel_core
