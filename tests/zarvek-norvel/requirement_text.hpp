// Requirements as short texts for table tests: "True", "L(text)", "R(pattern)", "All[..]",
// "Any[..]", and a chain as "C0" or, given its matcher, as its links "C(a|b|c)".
#pragma once

#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <vector>

#include "zarvek-norvel/prefilter.hpp"

namespace zarvek_norvel::testing {

// Renders a requirement tree by visiting the node's variant and recursing into child nodes, so a
// test can compare a whole tree with one string. The matcher is passed down unchanged, so nested
// chains print the same way as a chain at the root.
inline std::string describe(const PrefilterNode& node, const ChainMatcher* matcher = nullptr) {
  return std::visit(
      [matcher](const auto& value) -> std::string {
        using Node = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Node, PrefilterNode::True>) {
          return "True";
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Literal>) {
          return fmt::format("L({})", value.text);
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Regex>) {
          return fmt::format("R({})", value.pattern);
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Chain>) {
          // The bounds check keeps a mismatched matcher from causing an out-of-range read: index 2
          // with two chains prints "C2".
          if (matcher == nullptr || value.index >= matcher->chains.size()) return fmt::format("C{}", value.index);
          return fmt::format("C({})", fmt::join(matcher->chains[value.index].links, "|"));
        } else {
          // Children keep their stored order, so the expected text must list them in that order;
          // an empty list prints "All[]" or "Any[]".
          std::vector<std::string> children;
          for (const PrefilterNode& child : value.children) children.push_back(describe(child, matcher));
          return fmt::format("{}[{}]", std::is_same_v<Node, PrefilterNode::All> ? "All" : "Any",
                             fmt::join(children, ","));
        }
      },
      node.value);
}

}  // namespace zarvek_norvel::testing
