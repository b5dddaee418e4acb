// Writes a rule regex syntax tree as an RE2 pattern of the same meaning: classes spelled out
// as code-point ranges, flags already applied, so the pattern needs no RE2 flag at all.
#pragma once

#include <string>

#include "platform/regex/ast.hpp"

namespace platform::regex {

// Unicode word boundaries are written as RE2's ASCII `\b` and `\B`: the one construct that is
// approximated (a letter outside ASCII counts as a non-word character next to a boundary).
std::string emit_re2(const RegexAst& ast);

}  // namespace platform::regex
