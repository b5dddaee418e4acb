// The YAML reader: documents, entry order, styles and tags, aliases, failures with positions, nesting and alias bounds.
#include "platform/yaml/reader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <expected>
#include <string>

namespace {

using platform::ReadError;
using platform::SourcePosition;
using platform::yaml::read_yaml_documents;
using platform::yaml::ScalarStyle;
using platform::yaml::YamlDocument;
using platform::yaml::YamlLimits;
using platform::yaml::YamlNode;

YamlNode only_document(std::string_view text) {
  auto docs = read_yaml_documents(text);
  EXPECT_EQ(docs.size(), 1u) << text;
  EXPECT_TRUE(docs.at(0).has_value()) << docs.at(0).error().display();
  return docs.at(0)->root;
}

TEST(YamlReader, SplitsDocumentsInOrder) {
  auto docs = read_yaml_documents("a: 1\n---\nb: 2\n---\n");
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[0]->root.entries.at(0).key.text, "a");
  EXPECT_EQ(docs[1]->root.entries.at(0).key.text, "b");
  EXPECT_TRUE(docs[2]->root.is_empty_plain());  // the final `---` opens an empty document
  EXPECT_EQ(docs[1]->root.position, (SourcePosition{3, 1}));
  EXPECT_TRUE(read_yaml_documents("").empty());
}

TEST(YamlReader, KeepsEntryOrderDuplicatesStylesAndTags) {
  const YamlNode root =
      only_document("b: plain\na: 'single'\nb: \"double\"\nc: |-\n  block\nd: !!int '7'\ne: !mine x\n");
  ASSERT_EQ(root.entries.size(), 6u);
  EXPECT_EQ(root.entries[0].key.text, "b");
  EXPECT_EQ(root.entries[2].key.text, "b");
  EXPECT_EQ(root.entries[0].value.style, ScalarStyle::Plain);
  EXPECT_EQ(root.entries[1].value.style, ScalarStyle::SingleQuoted);
  EXPECT_EQ(root.entries[2].value.style, ScalarStyle::DoubleQuoted);
  EXPECT_EQ(root.entries[3].value.style, ScalarStyle::Literal);
  EXPECT_EQ(root.entries[3].value.text, "block");
  EXPECT_EQ(root.entries[4].value.tag, "tag:yaml.org,2002:int");
  EXPECT_TRUE(root.entries[5].value.has_local_tag());
  EXPECT_EQ(root.entries[5].value.position, (SourcePosition{7, 4}));
}

TEST(YamlReader, AliasesAreCopiesOfTheirAnchors) {
  const YamlNode root = only_document("base: &b {kind: x}\nuse: *b\n");
  const YamlNode& copy = root.entries.at(1).value;
  ASSERT_TRUE(copy.is_mapping());
  EXPECT_EQ(copy.entries.at(0).value.text, "x");
  EXPECT_EQ(copy.position, root.entries.at(0).value.position);
}

TEST(YamlReader, FailuresEndReadingWithMessageAndPosition) {
  struct Case {
    std::string text;
    std::size_t good_documents;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"a: *nothing\n", 0, "unknown anchor at line 1 column 4"},
      {"a: 1\n---\nb: &x [*x]\n", 1, "unknown anchor at line 3 column 8"},  // no self reference
      {"a: [1, 2\n", 0, "did not find expected ',' or ']' at line 2 column 1"},
      {"a: b: c\n", 0, "mapping values are not allowed in this context at line 1 column 5"},
  };
  for (const Case& c : cases) {
    auto docs = read_yaml_documents(c.text);
    ASSERT_EQ(docs.size(), c.good_documents + 1) << c.text;
    for (std::size_t i = 0; i < c.good_documents; ++i) EXPECT_TRUE(docs[i].has_value());
    ASSERT_FALSE(docs.back().has_value()) << c.text;
    EXPECT_EQ(docs.back().error().display(), c.display) << c.text;
    EXPECT_EQ(docs.back().error().path, "");
  }
}

std::string nested_sequences(std::size_t levels) {
  return fmt::format("a: {}{}\n", std::string(levels, '['), std::string(levels, ']'));
}

TEST(YamlReader, NestingBudgetCountsTheDocumentMapping) {
  EXPECT_TRUE(read_yaml_documents(nested_sequences(127)).at(0).has_value());
  auto deep = read_yaml_documents(nested_sequences(128));
  ASSERT_FALSE(deep.at(0).has_value());
  EXPECT_EQ(deep.at(0).error().message, "recursion limit exceeded");
  // an alias may not carry a node below the budget either
  auto aliased = read_yaml_documents(fmt::format("a: &x {}{}\nb: {}*x{}\n", std::string(100, '['),
                                                 std::string(100, ']'), std::string(30, '['), std::string(30, ']')));
  ASSERT_FALSE(aliased.at(0).has_value());
  EXPECT_EQ(aliased.at(0).error().message, "recursion limit exceeded");
}

TEST(YamlReader, AliasExpansionIsBounded) {
  // each level doubles: 2^30 copies would be made without the bound
  std::string text = "l0: &l0 [x, x]\n";
  for (int i = 1; i <= 30; ++i) {
    text += fmt::format("l{0}: &l{0} [*l{1}, *l{1}]\n", i, i - 1);
  }
  auto docs = read_yaml_documents(text);
  ASSERT_FALSE(docs.at(0).has_value());
  EXPECT_EQ(docs.at(0).error().display(), "repetition limit exceeded");
  // a handful of expansions is fine
  EXPECT_TRUE(read_yaml_documents("a: &a [1, 2]\nb: [*a, *a, *a]\n").at(0).has_value());
}

// Anchors nested around one large list: the copy kept for each anchor is charged like an
// expansion (else every level would copy the whole list), and unused anchors cost nothing.
TEST(YamlReader, NestedAnchorsAreChargedOnlyWhenAliased) {
  auto nested = [](std::string_view alias) {
    std::string text = "a: ";
    for (int i = 0; i < 120; ++i) text += fmt::format("&a{} [", i);
    for (int i = 0; i < 2000; ++i) text += "x, ";
    text += std::string(120, ']') + "\n";
    return text + std::string(alias);
  };
  EXPECT_TRUE(read_yaml_documents(nested("")).at(0).has_value());
  EXPECT_TRUE(read_yaml_documents(nested("b: *a119\n")).at(0).has_value());
  std::string every = "b: [";
  for (int i = 0; i < 120; ++i) every += fmt::format("*a{}, ", i);
  auto refused = read_yaml_documents(nested(every + "]\n"));
  ASSERT_FALSE(refused.at(0).has_value());
  EXPECT_EQ(refused.at(0).error().display(), "repetition limit exceeded");
}

}  // namespace

namespace {

double seconds_to_read(const std::string& text, std::vector<std::expected<YamlDocument, ReadError>>& out) {
  const auto start = std::chrono::steady_clock::now();
  out = read_yaml_documents(text);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Flow nesting far past the budget is refused at the first level too deep: libyaml's scanner
// slows down with every open flow level, so reading the whole text first took tens of seconds.
TEST(YamlReader, DeepFlowNestingIsRefusedAtTheFirstLevelTooDeep) {
  struct Case {
    std::string text;
    std::string display;
  };
  std::string open_mappings;
  for (int i = 0; i < 100'000; ++i) open_mappings += "{not: ";
  const std::vector<Case> cases = {
      {std::string(100'000, '['), "recursion limit exceeded at line 1 column 129"},
      {open_mappings, "recursion limit exceeded at line 1 column 769"},
  };
  for (const Case& c : cases) {
    std::vector<std::expected<YamlDocument, ReadError>> docs;
    const double seconds = seconds_to_read(c.text, docs);
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_FALSE(docs[0].has_value());
    EXPECT_EQ(docs[0].error().display(), c.display);
    EXPECT_LT(seconds, 5.0) << "refusing took " << seconds << " s";
  }
}

// Few aliases of one large anchored node stay far below the per-event bound yet would copy
// more than the byte bound allows: refused before the copies are made.
TEST(YamlReader, AliasCopiesAreBoundedInBytes) {
  const std::string big(64 * 1024, 'x');
  auto text = [&](int aliases) {
    std::string out = "a: &a " + big + "\nb:\n";
    for (int i = 0; i < aliases; ++i) out += "- *a\n";
    return out;
  };
  auto refused = read_yaml_documents(text(2000));  // 2,000 copies of 64 KiB: 128 MiB
  ASSERT_FALSE(refused.at(0).has_value());
  EXPECT_EQ(refused.at(0).error().display(), "repetition limit exceeded");
  auto read = read_yaml_documents(text(500));  // 32 MiB
  ASSERT_TRUE(read.at(0).has_value());
  EXPECT_EQ(read.at(0)->root.entries.at(1).value.items.size(), 500u);
  YamlLimits tight;
  tight.max_alias_bytes = 1 << 20;
  auto over_setting = read_yaml_documents(text(20), tight);
  ASSERT_FALSE(over_setting.at(0).has_value());
  EXPECT_EQ(over_setting.at(0).error().display(), "repetition limit exceeded");
}

}  // namespace
