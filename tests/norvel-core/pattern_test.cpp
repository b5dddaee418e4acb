// Pattern compilation: the node a pattern stands for, ellipses, errors with their sentences, contextual patterns.
#include "norvel-core/pattern.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/parsers.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::Pattern;
using norvel_core::PatternError;
using norvel_core::PatternNode;
using norvel_language::SupportLang;

std::uint16_t kind(SupportLang lang, std::string_view name) { return norvel_language::kind_id_of_name(lang, name); }

PatternError build_error(SupportLang lang, std::string_view text, std::optional<std::string_view> selector = {}) {
  const auto prepared = norvel_core::preprocess_pattern(lang, text);
  auto built = norvel_core::build_pattern_for_lang(lang, prepared.view(), selector);
  if (built) throw std::runtime_error("expected an error for " + std::string(text));
  return built.error();
}

TEST(BuildPattern, PlainPatternsDescendToTheNodeTheyStandFor) {
  const auto meta = pattern_fixture::compile(SupportLang::Python, "$A");
  ASSERT_NE(meta.root().meta_var(), nullptr);
  EXPECT_EQ(*meta.root().meta_var(), (norvel_core::MetaVariable{norvel_core::MetaVariable::Capture{"A", true}}));
  EXPECT_EQ(meta.root_kind(), std::nullopt);
  EXPECT_EQ(meta.strictness(), norvel_core::Strictness::Smart);

  const auto leaf = pattern_fixture::compile(SupportLang::Python, "foo");
  ASSERT_NE(leaf.root().terminal(), nullptr);
  EXPECT_EQ(*leaf.root().terminal(), (PatternNode::Terminal{true, kind(SupportLang::Python, "identifier"), "foo"}));

  const auto call = pattern_fixture::compile(SupportLang::Python, "foo($A)");
  const auto* internal = call.root().internal();
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->kind_id, kind(SupportLang::Python, "call"));
  const auto children = call.children(*internal);
  ASSERT_EQ(children.size(), 2u);
  const auto args = call.children(*children[1].internal());
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].terminal()->text, "(");
  EXPECT_FALSE(args[0].terminal()->named);
  EXPECT_NE(args[1].meta_var(), nullptr);
  EXPECT_EQ(args[2].terminal()->text, ")");
}

TEST(BuildPattern, EllipsesInsideALargerPatternAreAccepted) {
  const auto call = pattern_fixture::compile(SupportLang::Python, "foo($$$ARGS)");
  const auto args = call.children(*call.children(*call.root().internal())[1].internal());
  EXPECT_TRUE(args[1].is_ellipsis());
}

TEST(BuildPattern, ErrorsWithTheirSentences) {
  struct Case {
    SupportLang lang;
    std::string text;
    std::optional<std::string> selector;
    PatternError expected;
    std::string sentence;
  };
  const std::string micro = "\xC2\xB5";
  const Case cases[] = {
      {SupportLang::Python,
       "",
       {},
       {PatternError::NoContent{""}},
       "No AST root is detected. Please check the pattern source ``."},
      {SupportLang::Python,
       "a\nb",
       {},
       {PatternError::MultipleNode{"a\nb"}},
       // the pattern's line breaks shown escaped: the sentence stays on one line
       "Multiple AST nodes are detected. Please check the pattern source `a\\nb`."},
      // the sentence shows the text the builder received, after substitution
      {SupportLang::Python,
       "$$$",
       {},
       {PatternError::RootMultiMetaVar{micro + micro + micro}},
       "Standalone multi meta variable `" + micro + micro + micro +
           "` is invalid. Use `$VAR` or wrap `$$$VAR` in a larger pattern."},
      {SupportLang::JavaScript,
       "$$$ARGS",
       {},
       {PatternError::RootMultiMetaVar{"$$$ARGS"}},
       "Standalone multi meta variable `$$$ARGS` is invalid. Use `$VAR` or wrap `$$$VAR` in a larger pattern."},
      {SupportLang::Python,
       "class A:\n    x = 1",
       "no_such_kind",
       {PatternError::InvalidKind{norvel_core::KindMatcherError{"no_such_kind"}}},
       "Kind `no_such_kind` is invalid."},
      {SupportLang::Python,
       "class A:\n    x = 1",
       "call",
       {PatternError::NoSelectorInContext{"class A:\n    x = 1", "call"}},
       "Fails to create Contextual pattern: selector `call` matches no node in the context `class A:\\n    x = "
       "1`."},
  };
  for (const Case& c : cases) {
    const PatternError error = build_error(c.lang, c.text, c.selector);
    EXPECT_EQ(error, c.expected) << c.text;
    EXPECT_EQ(error.display(), c.sentence);
  }
}

TEST(PatternError, ParseSentenceAndDebugForms) {
  const PatternError parse{PatternError::Parse{"general error when tree-sitter fails to parse."}};
  EXPECT_EQ(parse.display(), "Fails to parse the pattern query: `general error when tree-sitter fails to parse.`");
  EXPECT_EQ(parse.debug(), "Parse(\"general error when tree-sitter fails to parse.\")");
  EXPECT_EQ((PatternError{PatternError::NoContent{"a\"b"}}).debug(), "NoContent(\"a\\\"b\")");
  EXPECT_EQ((PatternError{PatternError::InvalidKind{{"x"}}}).debug(), "InvalidKind(InvalidKindName(\"x\"))");
  EXPECT_EQ((PatternError{PatternError::NoSelectorInContext{"a = 1", "call"}}).debug(),
            "NoSelectorInContext { context: \"a = 1\", selector: \"call\" }");
}

TEST(BuildPattern, ContextualPatternSelectsTheFirstNodeOfTheKind) {
  const auto pattern = pattern_fixture::compile(SupportLang::Python, "class A:\n    x = 1",
                                                norvel_core::Strictness::Smart, "assignment");
  const auto assignment = kind(SupportLang::Python, "assignment");
  EXPECT_EQ(pattern.root_kind(), assignment);
  ASSERT_NE(pattern.root().internal(), nullptr);
  EXPECT_EQ(pattern.root().internal()->kind_id, assignment);
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(pattern), assignment);
}

TEST(BuildPattern, SyntaxErrorsKeepErrorNodesAndDropMissingOnes) {
  // the parser inserts the missing `;`, which the pattern leaves out
  const auto let = pattern_fixture::compile(SupportLang::Rust, "let x = 1");
  ASSERT_NE(let.root().internal(), nullptr);
  EXPECT_EQ(let.root().internal()->child_count, 4u);

  // an unparsable text keeps its error node, which then stands for any kind
  const auto broken = pattern_fixture::compile(SupportLang::JavaScript, "f(a");
  ASSERT_NE(broken.root().internal(), nullptr);
  EXPECT_EQ(broken.root().internal()->kind_id, norvel_language::kErrorKindId);
  EXPECT_EQ(broken.root().internal()->child_count, 3u);
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(broken), std::nullopt);
}

TEST(BuildPattern, ACommentBecomesATerminal) {
  const auto pattern = pattern_fixture::compile(SupportLang::JavaScript, "f(/* c */ a)");
  bool found = false;
  for (const PatternNode& node : pattern.nodes()) {
    if (const auto* leaf = node.terminal(); leaf && leaf->text == "/* c */") found = leaf->named;
  }
  EXPECT_TRUE(found);
}

// Every node's text is tried as a meta-variable, also where several nested nodes begin with the
// same one (the object of a member chain) or where the grammar splits it into sigil and name.
TEST(BuildPattern, MetaVariablesWhereNestedNodesBeginWithThem) {
  struct Case {
    SupportLang lang;
    std::string text;
    std::vector<std::string> variables;  // the meta-variables' names, sorted
  };
  const std::vector<Case> cases = {
      {SupportLang::Python, "$OBJ_1.a.b($$$ARGS)", {"ARGS", "OBJ_1"}},  // a two-byte sigil
      {SupportLang::C, "$P->x->y", {"P"}},                              // a four-byte sigil
      {SupportLang::JavaScript, "$X.a[$I].b", {"I", "X"}},
      {SupportLang::Bash, "echo $DIR$NAME", {"DIR", "NAME"}},  // each split into "$" and its name
  };
  for (const Case& c : cases) {
    const auto pattern = pattern_fixture::compile(c.lang, c.text);
    std::vector<std::string> names;
    for (const PatternNode& node : pattern.nodes()) {
      if (const auto* var = node.meta_var(); var && var->captured_name()) names.emplace_back(*var->captured_name());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.variables) << c.text;
  }
}

// A pattern written out as nested nodes: `(kind child…)` for an internal node, `kind'text'` (a
// named leaf) or `"text"` for a terminal, `$` for a meta-variable.
std::string written(const Pattern& pattern, const PatternNode& node) {
  if (node.meta_var() != nullptr) return "$";
  if (const auto* leaf = node.terminal()) {
    return leaf->named ? fmt::format("{}'{}'", leaf->kind_id, leaf->text) : fmt::format("\"{}\"", leaf->text);
  }
  std::string out = fmt::format("({}", node.internal()->kind_id);
  for (const PatternNode& child : pattern.children(*node.internal())) {
    out += ' ';
    out += written(pattern, child);
  }
  return out + ")";
}

// The same, read straight from the parse: every node whose text is a meta-variable is one, a
// missing node is left out, a node without children is a terminal.
std::string written(const norvel_core::Node& node, char32_t sigil) {
  if (norvel_core::parse_meta_var(node.text(), sigil)) return "$";
  if (node.child_count() == 0) {
    return node.is_named() ? fmt::format("{}'{}'", node.kind_id(), node.text()) : fmt::format("\"{}\"", node.text());
  }
  std::string out = fmt::format("({}", node.kind_id());
  for (std::uint32_t i = 0; i < node.child_count(); ++i) {
    const norvel_core::Node child = *node.child(i);
    if (child.is_missing()) continue;
    out += ' ';
    out += written(child, sigil);
  }
  return out + ")";
}

// The pattern holds the nodes of the parse below the node it stands for, whatever lies around
// that node and however its nodes nest, and its terminals' texts outlive the parse and the
// pattern they were built in.
TEST(BuildPattern, HoldsTheNodesBelowTheNodeItStandsFor) {
  struct Case {
    SupportLang lang;
    std::string text;
    std::optional<std::string> selector;
  };
  const std::vector<Case> cases = {
      {SupportLang::Python, "print(a + b * $C - f($$$ARGS, x=[1, 2]))", std::nullopt},
      {SupportLang::Python, "class A:\n    x = $V + 1\n    y = 2\n", "assignment"},  // siblings after it
      {SupportLang::Python, "def f():\n    return [g(h(i)) for i in $XS if i]\n", "list_comprehension"},
      {SupportLang::Rust, "let x = { let y = 1 }", std::nullopt},         // missing `;` at two depths
      {SupportLang::JavaScript, "f(a, /* c */ $B.c[$I](", std::nullopt},  // an error node
      {SupportLang::Bash, "echo $DIR$NAME | grep -v x", std::nullopt},
      {SupportLang::C, "int f(void) { return $P->x->y + 1; }", "return_statement"},
  };
  for (const Case& c : cases) {
    const auto prepared = norvel_core::preprocess_pattern(c.lang, c.text);
    const auto root = pattern_fixture::parse(c.lang, prepared.view());
    std::optional<norvel_core::Node> top;
    if (c.selector) {
      const std::uint16_t wanted = kind(c.lang, *c.selector);
      for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
        if (node.kind_id() == wanted) {
          top = node;
          break;
        }
      }
    } else {
      top = root.root();
      while (norvel_core::is_single_root(*top)) top = *top->child(0);
    }
    ASSERT_TRUE(top.has_value()) << c.text;
    const std::string expected = written(*top, norvel_language::meta_var_char(c.lang));

    std::optional<Pattern> kept;
    {
      const Pattern built =
          pattern_fixture::compile(c.lang, c.text, norvel_core::Strictness::Smart,
                                   c.selector ? std::optional<std::string_view>(*c.selector) : std::nullopt);
      kept = built;  // a copy, which outlives the original
    }
    EXPECT_EQ(written(*kept, kept->root()), expected) << c.text;
  }
}

TEST(PatternCandidateKinds, ByRootAndStrictness) {
  const auto call_kind = kind(SupportLang::Python, "call");
  auto call = pattern_fixture::compile(SupportLang::Python, "foo($A)");
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(call), call_kind);
  call.set_strictness(norvel_core::Strictness::Template);
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(call), std::nullopt);
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(pattern_fixture::compile(SupportLang::Python, "$A")), std::nullopt);
  EXPECT_EQ(norvel_core::pattern_candidate_kinds(pattern_fixture::compile(SupportLang::Python, "foo")),
            kind(SupportLang::Python, "identifier"));
}

}  // namespace
