// The recorded links of a tree agree with what tree-sitter answers node by node, and a
// thread's links follow the tree they are asked about.
#include "norvel-config/tree_links.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/tree_sitter.hpp"

namespace {

using norvel_config::TreeLinks;
using norvel_core::Node;
using norvel_language::SupportLang;

constexpr std::uint32_t kNone = TreeLinks::kNone;

norvel_core::SyntaxRoot parse(const std::string& source, SupportLang lang) {
  return norvel_core::parse_text(platform::Utf8View::validate(source).value(), lang).value();
}

// Every recorded link checked against tree-sitter's own queries on the same node.
void expect_links_agree(TreeLinks& links, const norvel_core::SyntaxRoot& root, const std::string& what) {
  std::vector<Node> pre_order;
  for (Node node : norvel_core::pre_order(root.root())) pre_order.push_back(node);
  links.use_tree(root.root());
  ASSERT_EQ(links.size(), pre_order.size()) << what;
  const auto index_or_none = [&](std::optional<Node> node) { return node ? links.index_of(*node) : kNone; };
  for (std::uint32_t i = 0; i < pre_order.size(); ++i) {
    const Node node = pre_order[i];
    SCOPED_TRACE(what + " at node " + std::to_string(i) + " " + std::string(node.kind()));
    EXPECT_EQ(links.node(i), node);
    EXPECT_EQ(links.index_of(node), i);
    EXPECT_EQ(links.kind(i), node.kind_id());
    EXPECT_EQ(links.site(i).text(), node.text());
    EXPECT_EQ(links.parent(i), index_or_none(node.parent()));
    EXPECT_EQ(links.next_sibling(i), index_or_none(node.next_sibling()));
    EXPECT_EQ(links.prev_sibling(i), index_or_none(node.prev_sibling()));
    EXPECT_EQ(links.first_child(i), index_or_none(node.child(0)));
    EXPECT_EQ(links.subtree_end(i), i + ts_node_descendant_count(node.raw()));
    EXPECT_EQ(links.named_child_count(i), node.named_child_count());
    if (const auto parent = node.parent()) {
      EXPECT_EQ(parent->child(links.position(i)), node);
      if (node.is_named()) {
        EXPECT_EQ(parent->named_child(links.named_position(i)), node);
      } else {
        EXPECT_EQ(links.named_position(i), kNone);
      }
    }
  }
}

TEST(TreeLinks, AgreeWithTreeSitterOnEveryNode) {
  struct Case {
    SupportLang lang;
    std::string source;
  };
  const Case cases[] = {
      {SupportLang::JavaScript, "f(a, /* c */ g(b), [1, 2,]);\nclass A { m() { return this.x; } }\n"},
      {SupportLang::Python, "def f(x:\n    return (x +\n"},  // errors and missing nodes
      {SupportLang::Python, ""},
      {SupportLang::TypeScript, "let x: Array<string> = [`a${b}c`];\n"},
      {SupportLang::Json, "[[[[1]], {\"a\": [true, null]}]]"},
  };
  for (const Case& c : cases) {
    TreeLinks links;
    expect_links_agree(links, parse(c.source, c.lang), c.source);
  }
}

TEST(TreeLinks, FollowTheTreeTheyAreAskedAbout) {
  TreeLinks links;
  const auto first = parse("f(a, b)", SupportLang::JavaScript);
  const auto second = parse("[1, [2, 3]]", SupportLang::Json);
  expect_links_agree(links, first, "first");
  expect_links_agree(links, second, "second");
  expect_links_agree(links, first, "first again");
  // a tree parsed after another was dropped may lie where it lay; it is still recorded afresh
  for (int round = 0; round < 4; ++round) {
    const auto text = std::string(static_cast<std::size_t>(round) + 1, '[') + std::string(round + 1, ']');
    const auto passing = parse(text, SupportLang::Json);
    expect_links_agree(links, passing, text);
  }
  // a node of another tree is found in its own tree
  const Node deep = *second.root().child(0)->child(3)->child(1);
  EXPECT_EQ(links.node(links.index_of(deep)), deep);
}

TEST(TreeLinks, RecordAfreshOnceTheirTablesAreReleased) {
  TreeLinks links;
  const auto tree = parse("f(a, [1, 2]);\ng(b);\n", SupportLang::JavaScript);
  expect_links_agree(links, tree, "recorded");
  const auto memo_id = std::uint64_t{7};
  links.memo_for(memo_id).set(3, 42);
  links.release_beyond(links.size());  // room for exactly this tree: kept
  EXPECT_EQ(links.memo_for(memo_id).get(3), 42u);
  links.release_beyond(1);
  EXPECT_EQ(links.size(), 0u);
  expect_links_agree(links, tree, "after the release");
  EXPECT_FALSE(links.memo_for(memo_id).get(3).has_value());
}

}  // namespace
