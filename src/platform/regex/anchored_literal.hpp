// Expressions that are one literal string, optionally tied to the start or the end of the text
// (`5$`, `^-`, `^foo$`, `bar`): they are answered by plain byte comparisons, which costs a
// fraction of a call into the regex engine. Rules test such expressions against the text of
// every candidate node, so the difference shows on large files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/regex/ast.hpp"

namespace platform::regex {

struct AnchoredLiteral {
  std::string bytes;  // the literal's UTF-8 bytes
  bool at_start = false;
  bool at_end = false;

  // Whether the expression matches somewhere in `text`. The engine matches a literal as its
  // bytes, wherever they stand, so this agrees with it on any bytes, valid UTF-8 or not.
  bool is_match(std::string_view text) const;
};

// The literal form of the expression, or none when it is anything more than literal code points
// between an optional start-of-text and an optional end-of-text assertion.
std::optional<AnchoredLiteral> anchored_literal(const RegexAst& ast);

}  // namespace platform::regex
