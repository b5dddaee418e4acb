// Recognising a literal between text anchors in a regex syntax tree, and matching it.
#include "platform/regex/anchored_literal.hpp"

#include <span>
#include <variant>

#include "platform/text/utf8.hpp"

namespace platform::regex {
namespace {

bool is_assertion(const RegexNode& node, RegexNode::AssertionKind kind) {
  const auto* assertion = std::get_if<RegexNode::Assertion>(&node.value);
  return assertion != nullptr && assertion->kind == kind;
}

}  // namespace

bool AnchoredLiteral::is_match(std::string_view text) const {
  // Both anchors call for equality, not a prefix test plus a suffix test: `^foo$` must reject
  // `foofoo`, which starts and ends with `foo`.
  if (at_start && at_end) return text == bytes;
  if (at_start) return text.starts_with(bytes);
  if (at_end) return text.ends_with(bytes);
  return text.find(bytes) != std::string_view::npos;
}

std::optional<AnchoredLiteral> anchored_literal(const RegexAst& ast) {
  if (!ast.root) return std::nullopt;
  // A root that is not a concatenation is viewed as a list of one part, so `a` and `^a$` take the
  // same path. The span only borrows the nodes from `ast`.
  std::span<const RegexNodePtr> parts(&ast.root, 1);
  if (const auto* concat = std::get_if<RegexNode::Concat>(&ast.root->value)) parts = concat->children;
  AnchoredLiteral literal;
  if (!parts.empty() && is_assertion(*parts.front(), RegexNode::AssertionKind::StartText)) {
    literal.at_start = true;
    parts = parts.subspan(1);
  }
  // This looks at what the start anchor left over: for a lone `^` nothing remains, and `back()`
  // must not be called on an empty span.
  if (!parts.empty() && is_assertion(*parts.back(), RegexNode::AssertionKind::EndText)) {
    literal.at_end = true;
    parts = parts.subspan(0, parts.size() - 1);
  }
  for (const RegexNodePtr& part : parts) {
    if (std::holds_alternative<RegexNode::Empty>(part->value)) continue;
    const auto* single = std::get_if<RegexNode::Literal>(&part->value);
    // Groups, classes, line anchors and a text anchor between literals all end up here.
    if (single == nullptr) return std::nullopt;
    literal.bytes += utf8_encode(single->code_point);
  }
  return literal;
}

}  // namespace platform::regex
