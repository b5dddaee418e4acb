// Walks over syntax nodes: children, ancestors, pre-order, zero-width nodes and deep trees without recursion.
#include "norvel-core/node_iteration.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/tree_sitter.hpp"

namespace {

using norvel_core::Node;
using norvel_language::SupportLang;

// Both results are unwrapped with value(), so callers must pass valid UTF-8. Code with a syntax
// error still yields a tree. The root keeps its own copy of the text, so the literals passed in
// need not outlive this call.
norvel_core::SyntaxRoot parse(const std::string& text, SupportLang lang) {
  return norvel_core::parse_text(platform::Utf8View::validate(text).value(), lang).value();
}

// The forwarding reference lets temporaries bind, so the results of node_children, node_ancestors
// and pre_order can all be passed directly. Kinds are copied into owned strings for comparison
// with literal lists.
std::vector<std::string> kinds(auto&& range) {
  std::vector<std::string> out;
  for (Node node : range) out.emplace_back(node.kind());
  return out;
}

TEST(NodeIteration, ChildrenInOrderNamedAndAnonymous) {
  auto root = parse("f(a, b)\n", SupportLang::Python);
  const Node call = *root.root().child(0)->child(0);
  ASSERT_EQ(call.kind(), "call");
  const Node args = *call.child(1);
  EXPECT_EQ(kinds(norvel_core::node_children(args)),
            (std::vector<std::string>{"(", "identifier", ",", "identifier", ")"}));
  // Anonymous tokens take up indices too: child 0 is "(", so the first argument is child 1.
  const Node leaf = *args.child(1);
  EXPECT_TRUE(kinds(norvel_core::node_children(leaf)).empty());
}

TEST(NodeIteration, Ancestors) {
  auto root = parse("f(a)\n", SupportLang::Python);
  EXPECT_TRUE(norvel_core::node_ancestors(root.root()).empty());
  const Node statement = *root.root().child(0);
  const auto of_child = norvel_core::node_ancestors(statement);
  ASSERT_EQ(of_child.size(), 1u);
  EXPECT_EQ(of_child[0], root.root());
  // The path down is statement, call, argument_list, a. The ancestors come back in that same
  // order, outermost first, without the node itself.
  const Node a = *statement.child(0)->child(1)->child(1);
  ASSERT_EQ(a.text(), "a");
  EXPECT_EQ(kinds(norvel_core::node_ancestors(a)),
            (std::vector<std::string>{"module", "expression_statement", "call", "argument_list"}));
}

TEST(NodeIteration, PreOrderStaysInsideTheStartNode) {
  auto root = parse("f(a)\ng(b)\n", SupportLang::Python);
  // The second statement, g(b), is there to be left out: a walk that climbed past its start node
  // would list its nodes as well.
  const Node first_call = *root.root().child(0)->child(0);
  EXPECT_EQ(kinds(norvel_core::pre_order(first_call)),
            (std::vector<std::string>{"call", "identifier", "argument_list", "(", "identifier", ")"}));
  const Node leaf = *first_call.child(0);
  EXPECT_EQ(kinds(norvel_core::pre_order(leaf)), (std::vector<std::string>{"identifier"}));
}

TEST(NodeIteration, ZeroWidthMissingNodeHasEqualEnds) {
  auto root = parse("int x = 1\n", SupportLang::C);  // the parser inserts the missing ";"
  // Without this flag the test would pass with nothing checked if the tree held no missing node.
  bool found = false;
  for (Node node : norvel_core::pre_order(root.root())) {
    if (node.is_missing()) {
      found = true;
      const auto [start, end] = norvel_core::node_byte_range(node);
      EXPECT_EQ(start, end);
      EXPECT_EQ(node.text(), "");
    }
  }
  EXPECT_TRUE(found);
}

TEST(NodeIteration, DeepTreesWalkWithoutRecursion) {
  // 100,000 nested brackets: every walk here is iterative, so depth costs no stack
  const std::string text = std::string(100000, '[') + std::string(100000, ']');
  auto root = parse(text, SupportLang::Json);
  std::size_t count = 0;
  // The opening brackets fill bytes 0 to 99999. An array and its own "[" start at the same byte,
  // and pre-order reaches the token last, so the token is what stays here.
  Node deepest = root.root();
  for (Node node : norvel_core::pre_order(root.root())) {
    ++count;
    if (node.start_byte() == 99999) deepest = node;  // the innermost bracket
  }
  // The brackets alone are 200,000 tokens, so a higher count shows that the arrays around them
  // were visited too.
  EXPECT_GT(count, 200000u);
  EXPECT_GT(norvel_core::node_ancestors(deepest).size(), 50000u);
}

}  // namespace
