// The catalog model: error texts, merging, lookups by name and the small queries.
#include "zarvek-catalog/catalog.hpp"

#include <gtest/gtest.h>

#include "platform/chained_error.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace {

using namespace zarvek_catalog;

// Builds small rules and catalogs in memory and checks the functions that work on them, without
// loading any catalog file. The central test merges two loaded catalogs in turn into one Catalog
// and looks rules up by id, code and alias after each merge, so the second half depends on the
// state left by the first. The other tests stand alone and cover error texts, the languages of a
// rule, and the conversion and checking of names.
Rule rule_named(std::string id, std::string code, std::vector<std::string> aliases = {}) {
  Rule rule;
  rule.id = std::move(id);
  rule.code = std::move(code);
  rule.aliases = std::move(aliases);
  return rule;
}

Implementation implementation_for(std::vector<std::string> languages) {
  Implementation implementation;
  implementation.languages = std::move(languages);
  return implementation;
}

TEST(CatalogModel, ErrorTexts) {
  const CatalogError one{{CatalogIssue{"structure/no-utils/rule.toml", "missing README.md"}}};
  EXPECT_EQ(one.display(), "structure/no-utils/rule.toml: missing README.md");
  // The quotes in the second message tell the two forms apart: display() prints them as they are,
  // one issue per line, while debug() escapes them.
  const CatalogError two{{CatalogIssue{"a", "x"}, CatalogIssue{"b", "say \"y\""}}};
  EXPECT_EQ(two.display(), "a: x\nb: say \"y\"");
  EXPECT_EQ(two.debug(),
            "CatalogError { issues: [CatalogIssue { path: \"a\", message: \"x\" }, "
            "CatalogIssue { path: \"b\", message: \"say \\\"y\\\"\" }] }");
  EXPECT_EQ(platform::chain(two).wrap("the catalogs of the project do not load").display(),
            "the catalogs of the project do not load: a: x\nb: say \"y\"");
}

TEST(CatalogModel, MergeIndexesIdsCodesAndAliasesAndRepointsTakenNames) {
  Catalog catalog;
  LoadedCatalog first;
  first.families.push_back(Family{"zarvek-own", "OWN", "d", "ZV", std::nullopt, std::nullopt});
  first.rules.push_back({"zarvek/io-error/rule.toml", rule_named("io-error", "ZV001", {"read-error"})});
  first.events.push_back(Event{"0.1.0", "io-error", Status::Stable});
  merge_loaded_catalog(catalog, std::move(first));

  for (const std::string_view name : {"ZV001", "io-error", "read-error"}) {
    const Rule* found = rule_by_name(catalog, name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->id, "io-error");
  }
  // Lookup is by the exact name: neither another case nor the mere beginning of a code finds a
  // rule.
  EXPECT_EQ(rule_by_name(catalog, "zv001"), nullptr);
  EXPECT_EQ(rule_by_name(catalog, "ZV"), nullptr);

  LoadedCatalog second;
  // Reuses the code ZV001 under another id, so the two rules compete for one name in the index.
  second.rules.push_back({"team/x/y/rule.toml", rule_named("team/y", "ZV001")});
  merge_loaded_catalog(catalog, std::move(second));
  ASSERT_EQ(catalog.rules.size(), 2u);
  EXPECT_EQ(catalog.rules[0].id, "io-error");  // the earlier rule stays
  // The later merge takes over the name, not the rule: ZV001 now leads to `team/y`, while the id
  // `io-error` still leads to the first rule.
  EXPECT_EQ(rule_by_name(catalog, "ZV001")->id, "team/y");
  EXPECT_EQ(rule_by_name(catalog, "io-error")->id, "io-error");
  EXPECT_EQ(catalog.families.size(), 1u);
  EXPECT_EQ(catalog.events.size(), 1u);
  // The index stores positions in `rules`, so a merge must count from the rules already there:
  // `team/y` is first in its own batch but has position 1 after the merge.
  for (const auto& [name, position] : catalog.name_index) EXPECT_LT(position, catalog.rules.size()) << name;
}

TEST(CatalogModel, RuleLanguagesAreSortedAndDistinct) {
  Rule rule;
  rule.implementations = {implementation_for({"python"}), implementation_for({"typescript", "python"}),
                          implementation_for({"*"})};
  // `*` is kept as an ordinary entry and sorts before the letters; `python`, named by two
  // implementations, appears once.
  EXPECT_EQ(rule_languages(rule), (std::vector<std::string_view>{"*", "python", "typescript"}));
  EXPECT_TRUE(rule_languages(Rule{}).empty());
}

TEST(CatalogModel, EcosystemNamesAreExact) {
  EXPECT_EQ(ecosystem_from_name("python"), Ecosystem::Python);
  EXPECT_EQ(ecosystem_from_name("js"), Ecosystem::Js);
  EXPECT_EQ(ecosystem_from_name("rust"), Ecosystem::Rust);
  EXPECT_EQ(ecosystem_from_name("go"), Ecosystem::Go);
  EXPECT_EQ(ecosystem_from_name("jvm"), Ecosystem::Jvm);
  for (const std::string_view other : {"Python", "", " go", "java"}) {
    EXPECT_FALSE(ecosystem_from_name(other).has_value()) << other;
  }
}

TEST(CatalogModel, KebabCase) {
  // A part may start with a digit or consist of digits and letters in any mix; what counts is that
  // no part between hyphens is empty and that letters are lowercase ASCII.
  for (const std::string_view yes : {"a", "no-utils", "x1-2y", "9-lives"}) EXPECT_TRUE(is_kebab_case(yes)) << yes;
  for (const std::string_view no : {"", "-a", "a-", "a--b", "A", "a_b", "a b", "-", "é"}) {
    EXPECT_FALSE(is_kebab_case(no)) << no;
  }
}

TEST(CatalogModel, ValueSetNamesRoundTrip) {
  EXPECT_EQ(name_of(When::PullRequest), "pull-request");
  EXPECT_EQ(value_from_name<Status>("removed"), Status::Removed);
  // An unknown name gives an error text that lists the accepted names, not a default value.
  EXPECT_EQ(value_from_name<Scope>("all").error(), "unknown variant `all`, expected `file` or `project`");
  EXPECT_EQ(status_display_name(Status::Deprecated), "Deprecated");
}

}  // namespace
