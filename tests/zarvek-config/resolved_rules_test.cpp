// Rule resolution: the reason of every rule under many configurations, severities, ignore
// globs, options, replacements, the scope filter, and the texts of the reasons.
#include "zarvek-config/resolved_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_catalog.hpp"
#include "zarvek-config/config_validation.hpp"
#include "zarvek-config/path_rules.hpp"

namespace {

using namespace zarvek_config;
using config_tests::catalog;
using config_tests::config_of;
using zarvek_catalog::DefaultSeverity;
using zarvek_catalog::Scope;

// Takes the route of both steps, resolution and then the scope filter. A configuration that does
// not resolve is reported with its text and yields an empty rule set, which the size check in the
// table test below then stops on.
ResolvedRules resolved(const std::string& toml, std::optional<Scope> scope = std::nullopt) {
  auto rules = resolve_rules(config_of(toml), catalog());
  if (!rules) {
    ADD_FAILURE() << toml << "\n" << rules.error().display();
    return {};
  }
  // Without a scope the filter leaves the reasons as they are, so tests that are not about scope
  // can pass through it too.
  return apply_scope(std::move(*rules), scope);
}

// A case lists only the rules it is about; a rule missing from `expected` is not checked.
struct ReasonCase {
  std::string toml;
  std::optional<Scope> scope;
  // rule id -> the reason's text, "+" in front when the rule is active
  std::map<std::string, std::string> expected;
};

// The table fixes the order of the reasons. Removal wins over selection, since `default` covers
// `old-rule` and it still reads as removed. Being unselected comes before having only preview
// implementations: `deep-nesting` changes from the first to the second once `all` selects it. An
// ignored rule is never reported as replaced, and its replacement then stays unselected, because a
// replacement takes over only from a rule that would have run. If the replacement is selected
// itself, that reason is given instead of `replaces`; if it is ignored, neither of the two rules
// runs.
TEST(ResolveRules, EveryRuleGetsTheFirstReasonThatApplies) {
  const std::string only_preview = "only preview implementations (set `preview = true` to run them)";
  const std::vector<ReasonCase> cases = {
      {"",
       std::nullopt,
       {{"file-size", "+selected by `default`"},
        {"no-utils", "+selected by `default`"},
        {"deep-nesting", "not selected"},
        {"old-rule", "removed from the catalog"},
        {"no-impl", only_preview},
        {"log-print", "+selected by `default`"},
        {"log-print-v2", "not selected"},
        {"io-error", "+selected by `default`"},
        {"naming", "not selected"},
        {"lonely", "not selected"}}},
      // the first selector of select + extend-select that covers the rule is quoted
      {"select = [\"default\"]\nextend-select = [\"file-size\", \"tag:style\"]",
       std::nullopt,
       {{"file-size", "+selected by `default`"}, {"naming", "+selected by `tag:style`"}}},
      {"select = [\"ZVSTRUC001\", \"ZVSTRUC\"]", std::nullopt, {{"file-size", "+selected by `ZVSTRUC001`"}}},
      // ignore comes before the rule's own table, enabled = true selects nothing
      {"ignore = [\"ZVSTRUC0\", \"file-size\"]\n[rules.file-size]\nseverity = \"off\"\n[rules.naming]\nenabled = true",
       std::nullopt,
       {{"file-size", "ignored by `ZVSTRUC0`"}, {"no-utils", "ignored by `ZVSTRUC0`"}, {"naming", "not selected"}}},
      {"[rules.file-size]\nenabled = false\nseverity = \"off\"\n[rules.utils-module]\nseverity = \"off\"",
       std::nullopt,
       {{"file-size", "`enabled = false` in the configuration"},
        {"no-utils", "`severity = \"off\"` in the configuration"}}},
      // removed rules stay removed; preview implementations run only with preview
      {"select = [\"all\"]",
       std::nullopt,
       {{"old-rule", "removed from the catalog"}, {"deep-nesting", only_preview}, {"no-impl", only_preview}}},
      {"select = [\"all\"]\npreview = true",
       std::nullopt,
       {{"deep-nesting", "+selected by `all`"}, {"no-impl", only_preview}}},
      // replacements
      {"[replace]\nlog-print = \"ZVLOG002\"",
       std::nullopt,
       {{"log-print", "replaced by `log-print-v2`"}, {"log-print-v2", "+replaces `log-print`"}}},
      {"select = [\"ZVLOG\"]\n[replace]\nZVLOG001 = \"log-print-v2\"",
       std::nullopt,
       {{"log-print", "replaced by `log-print-v2`"}, {"log-print-v2", "+selected by `ZVLOG`"}}},
      {"ignore = [\"log-print\"]\n[replace]\nZVLOG001 = \"log-print-v2\"",
       std::nullopt,
       {{"log-print", "ignored by `log-print`"}, {"log-print-v2", "not selected"}}},
      {"ignore = [\"log-print-v2\"]\n[replace]\nZVLOG001 = \"log-print-v2\"",
       std::nullopt,
       {{"log-print", "replaced by `log-print-v2`"}, {"log-print-v2", "ignored by `log-print-v2`"}}},
      // the scope filter
      {"",
       Scope::File,
       {{"file-size", "+selected by `default`"},
        {"no-utils", "outside `--scope file`"},
        {"io-error", "+selected by `default`"},
        {"deep-nesting", "not selected"}}},
      {"", Scope::Project, {{"file-size", "outside `--scope project`"}, {"no-utils", "+selected by `default`"}}},
  };
  for (const auto& c : cases) {
    const ResolvedRules rules = resolved(c.toml, c.scope);
    // Inactive rules keep their entries, which is what lets each of them be asked for its reason.
    ASSERT_EQ(rules.entries.size(), catalog().rules.size());
    for (const auto& [id, text] : c.expected) {
      const RuleEntry* entry = entry_of_rule(rules, id);
      ASSERT_NE(entry, nullptr) << id;
      // The flag and the text are compared as one string, so a right text on an entry with the
      // wrong state fails as well.
      EXPECT_EQ((entry->active ? "+" : "") + entry->reason.display(), text) << c.toml << "\nrule " << id;
      // The state is held twice, in the flag and in the kind of the reason, and code that changes
      // one has to change the other. The scope filter is such a place: it turns active entries off
      // after resolution.
      EXPECT_EQ(entry->active, entry->reason.is_active());
    }
  }
}

// Entries share their index with the catalog's rules, and overrides rely on such positions. The
// lookup takes an id, a code, an alias or a name with its catalog in front, and returns a pointer
// into `entries`, so the result must not outlive the rule set. An unknown name gives null.
TEST(ResolveRules, EntriesFollowTheCatalogAndAreFoundByAnyName) {
  const ResolvedRules rules = resolved("");
  for (std::size_t i = 0; i < rules.entries.size(); ++i) EXPECT_EQ(rules.entries[i].rule.id, catalog().rules[i].id);
  EXPECT_EQ(entry_of_rule(rules, "utils-module"), &rules.entries[1]);
  EXPECT_EQ(entry_of_rule(rules, "ZVSTRUC002"), &rules.entries[1]);
  EXPECT_EQ(entry_of_rule(rules, "acme/naming"), &rules.entries[8]);
  EXPECT_EQ(entry_of_rule(rules, "no-such-rule"), nullptr);
}

// The tables address `file-size` by its code and the others by id, and all reach the same entries
// as any other name would.
TEST(ResolveRules, SeveritiesIgnoreGlobsAndOptions) {
  const ResolvedRules rules = resolved(R"(
[rules.ZVSTRUC001]
severity = "warning"
max = 900
ignores = []
extend-ignores = ["*.bin"]
[rules.no-utils]
extend-ignores = ["vendor/"]
[rules.log-print]
severity = "off"
mode = "strict"
)");
  const RuleEntry& file_size = *entry_of_rule(rules, "file-size");
  EXPECT_EQ(file_size.severity, DefaultSeverity::Warning);
  EXPECT_EQ(file_size.configured_severity, DefaultSeverity::Warning);
  // The empty `ignores` drops the rule's own `*.lock` and `gen/`, then `extend-ignores` adds
  // `*.bin`. That is why one glob is left, marked as coming from the configuration, and `a/x.lock`
  // is no longer ignored.
  EXPECT_EQ(file_size.ignore_globs, (std::vector<IgnoreGlob>{{"*.bin", GlobOrigin::Config}}));
  EXPECT_TRUE(file_size.ignores.matches_with_parents("a/x.bin"));
  EXPECT_FALSE(file_size.ignores.matches_with_parents("a/x.lock"));
  // Just `max` and `warn` are options; the severity and glob keys of the same table are kept out.
  // `max` is overwritten with 900, while `warn` is not in the table and keeps 400 from the rule.
  ASSERT_EQ(file_size.options.size(), 2u);
  EXPECT_EQ(*file_size.options.at("max").as_integer(), 900);
  EXPECT_EQ(*file_size.options.at("warn").as_integer(), 400);

  const RuleEntry& no_utils = *entry_of_rule(rules, "no-utils");
  EXPECT_EQ(no_utils.severity, DefaultSeverity::Error);
  // An empty configured severity tells a rule's own severity apart from one that the configuration
  // set, even when both would be equal.
  EXPECT_EQ(no_utils.configured_severity, std::nullopt);
  EXPECT_TRUE(no_utils.options.empty());
  EXPECT_EQ(no_utils.ignore_globs, (std::vector<IgnoreGlob>{{"vendor/", GlobOrigin::Config}}));
  EXPECT_TRUE(no_utils.files.matches_with_parents("src/a.py"));

  const RuleEntry& log_print = *entry_of_rule(rules, "log-print");
  // `off` is not stored as a severity. It only makes the entry inactive, so the rule's own warning
  // stays in place, and the options are still resolved: `mode` from the table, `flag` from the
  // rule.
  EXPECT_FALSE(log_print.active);
  EXPECT_EQ(log_print.severity, DefaultSeverity::Warning);
  EXPECT_EQ(log_print.configured_severity, std::nullopt);
  EXPECT_EQ(*log_print.options.at("mode").as_string(), "strict");
  EXPECT_FALSE(*log_print.options.at("flag").as_bool());

  const ResolvedRules defaults = resolved("");
  // With no table for the rule, its own globs are kept in order and marked as the rule's.
  EXPECT_EQ(entry_of_rule(defaults, "file-size")->ignore_globs,
            (std::vector<IgnoreGlob>{{"*.lock", GlobOrigin::Rule}, {"gen/", GlobOrigin::Rule}}));
  // Empty `files` puts no limit on paths; it does not mean that the rule applies nowhere.
  EXPECT_TRUE(entry_of_rule(defaults, "file-size")->files.empty());
}

TEST(ResolveRules, TheConfigurationsGlobListsAndFlagsAreKept) {
  const ResolvedRules rules = resolved(R"(
languages = ["python"]
extend-exclude = ["build/"]
extend-include = ["vendor/keep/**"]
external = ["E*"]
compat-norvel-ignore = true
preview = true
[[overrides]]
files = ["tests/**"]
)");
  EXPECT_EQ(rules.languages, std::vector<std::string>{"python"});
  EXPECT_TRUE(rules.extend_exclude.matches("x/build", true));
  EXPECT_TRUE(rules.extend_include.matches_with_parents("vendor/keep/a/b.py"));
  EXPECT_TRUE(rules.extend_include.reaches_anchored_glob("vendor"));
  // The same glob matching serves for rule codes here, with `E501` standing where a path would.
  EXPECT_TRUE(rules.external.matches_with_parents("E501"));
  EXPECT_TRUE(rules.compat_norvel_ignore);
  EXPECT_TRUE(rules.preview);
  ASSERT_EQ(rules.overrides.size(), 1u);
}

// Resolution validates first and hands back all issues, not just the first. The three here are
// `ZV` alone, the unknown `nope` and the table of an unknown rule.
TEST(ResolveRules, FailsWithTheValidationIssuesUnchanged) {
  const Config config = config_of("select = [\"ZV\", \"nope\"]\n[rules.gone]\n");
  const auto rules = resolve_rules(config, catalog());
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error().issues, validate_config(config, catalog()));
  EXPECT_EQ(rules.error().issues.size(), 3u);
}

TEST(ResolveRules, AReplacementMustBeDeclaredByTheReplacingRule) {
  // The second configuration ignores the replaced rule, so the replacement would have no effect,
  // and it is refused all the same.
  for (const std::string toml :
       {"[replace]\nio-error = \"lonely\"", "ignore = [\"io-error\"]\n[replace]\nio-error = \"lonely\""}) {
    const auto rules = resolve_rules(config_of(toml), catalog());
    ASSERT_FALSE(rules.has_value()) << toml;
    EXPECT_EQ(rules.error(), config_error_at("replace.io-error",
                                             "rule `lonely` does not declare that it replaces "
                                             "`io-error` (`replaces` in its rule.toml)"));
  }
  // the replacing rule may name the replaced one by its code while the configuration uses its id
  EXPECT_TRUE(resolve_rules(config_of("[replace]\nlog-print = \"log-print-v2\""), catalog()).has_value());
}

// The local catalog is destroyed at the end of the inner block, while the rule set lives on.
// Entries therefore have to hold their own rules, and compiled overrides must not point into the
// catalog; otherwise the lookups below would read freed memory.
TEST(ResolveRules, TheRuleSetOwnsWhatItRefersTo) {
  std::optional<ResolvedRules> rules;
  {
    const zarvek_catalog::Catalog local = config_tests::test_catalog();
    auto made = resolve_rules(config_of("[[overrides]]\nfiles = [\"x/**\"]\nignore = [\"utils-module\"]"), local);
    ASSERT_TRUE(made.has_value());
    rules = apply_scope(std::move(*made), std::nullopt);
  }
  // Path rules point into the entries of the rule set, so they are made after it has been moved to
  // its final place and are used only while it exists.
  const std::vector<PathRule> path_rules = rules_for_path(*rules, "src/a.py", "python");
  ASSERT_FALSE(path_rules.empty());
  EXPECT_EQ(path_rules[0].rule->id, "file-size");
  EXPECT_EQ(entry_of_rule(*rules, "utils-module")->rule.id, "no-utils");
  EXPECT_TRUE(rules_for_path(*rules, "x/src/a.py", "python").size() < path_rules.size());
}

TEST(SelectionReason, Texts) {
  using Kind = SelectionReason::Kind;
  const std::vector<std::pair<SelectionReason, std::string>> cases = {
      {SelectionReason::of(Kind::Selected, "default"), "selected by `default`"},
      {SelectionReason::of(Kind::Replaces, "old-id"), "replaces `old-id`"},
      {SelectionReason::of(Kind::NotSelected), "not selected"},
      {SelectionReason::of(Kind::Ignored, "ZVSTRUC"), "ignored by `ZVSTRUC`"},
      {SelectionReason::of(Kind::Disabled), "`enabled = false` in the configuration"},
      {SelectionReason::of(Kind::SeverityOff), "`severity = \"off\"` in the configuration"},
      {SelectionReason::of(Kind::OnlyPreview), "only preview implementations (set `preview = true` to run them)"},
      {SelectionReason::of(Kind::Removed), "removed from the catalog"},
      {SelectionReason::of(Kind::ReplacedBy, "new-id"), "replaced by `new-id`"},
      {SelectionReason::of(Kind::OutsideScope, "file"), "outside `--scope file`"},
  };
  for (const auto& [reason, text] : cases) {
    EXPECT_EQ(display_selection_reason(reason), text);
    // Exactly two kinds stand for a rule that runs; a new kind counts as inactive here unless this
    // condition is extended.
    EXPECT_EQ(reason.is_active(), reason.kind == Kind::Selected || reason.kind == Kind::Replaces);
  }
  // The length guards against a text cut short: the quoted setting takes 18 characters with its
  // backticks and the rest takes 21.
  EXPECT_EQ(SelectionReason::of(Kind::SeverityOff).display().size(), 39u);
  EXPECT_EQ(glob_origin_name(GlobOrigin::Rule), "rule");
  EXPECT_EQ(glob_origin_name(GlobOrigin::Config), "config");
}

}  // namespace
