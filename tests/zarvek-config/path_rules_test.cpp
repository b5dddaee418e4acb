// The rules of one path: files and ignore globs, languages and preview implementations, and the
// overrides that match the path, nested and in order.
#include "zarvek-config/path_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_catalog.hpp"

namespace {

using namespace zarvek_config;
using config_tests::catalog;
using config_tests::config_of;

// "id" for a rule with its entry's severities, "id:severity" when an override changed them,
// "id(n)" when only n of its implementations may run.
std::vector<std::string> summary(const ResolvedRules& rules, const std::vector<PathRule>& path_rules) {
  std::vector<std::string> out;
  for (const PathRule& rule : path_rules) {
    const RuleEntry& entry = rules.entries[rule.entry];
    EXPECT_EQ(rule.rule, &entry.rule);
    EXPECT_EQ(rule.options, &entry.options);
    EXPECT_FALSE(rule.implementations.empty());
    std::string text = rule.rule->id;
    if (rule.implementations.size() != rule.rule->implementations.size()) {
      text += "(" + std::to_string(rule.implementations.size()) + ")";
    }
    if (rule.severity != entry.severity || rule.configured_severity != entry.configured_severity) {
      EXPECT_EQ(rule.configured_severity, rule.severity);
      text += std::string(":") + std::string(zarvek_catalog::name_of(rule.severity));
    }
    out.push_back(text);
  }
  return out;
}

struct PathCase {
  std::string toml;
  std::string path;
  std::optional<std::string> language;
  std::vector<std::string> expected;
};

TEST(RulesForPath, ChoosesTheRulesOfAPathAndAppliesTheOverrides) {
  const std::string select = "select = [\"all\"]\nignore = [\"no-impl\", \"deep-nesting\"]\n";
  const std::vector<PathCase> cases = {
      // files "src/" applies through the folder; a rule without files applies everywhere
      {"", "src/app/main.py", "python", {"file-size", "no-utils", "log-print(1)", "io-error"}},
      {"", "lib/main.py", "python", {"file-size", "log-print(1)", "io-error"}},
      // the rule's own ignore globs: *.lock and gen/
      {"", "gen/x.py", "python", {"log-print(1)", "io-error"}},
      {"", "a/b.lock", std::nullopt, {"log-print(1)", "io-error"}},
      // a folder negated below an ignored one is not ignored
      {"[rules.file-size]\nignores = [\"gen/\", \"!gen/keep/\"]",
       "gen/keep/x.py",
       "python",
       {"file-size", "log-print(1)", "io-error"}},
      {"[rules.file-size]\nignores = [\"gen/\", \"!gen/keep/\"]", "gen/x.py", "python", {"log-print(1)", "io-error"}},
      // languages: a python-only implementation needs the language python
      {select, "lib/a.py", "python", {"file-size", "log-print(1)", "log-print-v2", "io-error", "lonely"}},
      {select, "lib/a.ts", "typescript", {"file-size", "log-print(1)", "io-error", "naming", "lonely"}},
      {select, "lib/a", std::nullopt, {"file-size", "log-print(1)", "io-error", "lonely"}},
      // preview implementations run only with preview
      {"preview = true", "lib/a.py", "python", {"file-size", "log-print", "io-error"}},
      {"preview = true", "lib/a.ts", "typescript", {"file-size", "log-print(1)", "io-error"}},
      // an inactive rule never comes back
      {"ignore = [\"io-error\"]\n[[overrides]]\nfiles = [\"**\"]\nseverity = { io-error = \"error\" }",
       "a.py",
       "python",
       {"file-size", "log-print(1)"}},
      // an override's ignore removes what its selectors cover, for the paths it matches only
      {"[[overrides]]\nfiles = [\"tests/**\"]\nignore = [\"ZVSTRUC\"]",
       "tests/a.py",
       "python",
       {"log-print(1)", "io-error"}},
      {"[[overrides]]\nfiles = [\"tests/**\"]\nignore = [\"ZVSTRUC\"]",
       "src/a.py",
       "python",
       {"file-size", "no-utils", "log-print(1)", "io-error"}},
      // severities: off removes, another sets both severities; keys may be codes or aliases
      {"[[overrides]]\nfiles = [\"src/\"]\nseverity = { utils-module = \"off\", ZVSTRUC001 = \"info\" }",
       "src/a.py",
       "python",
       {"file-size:info", "log-print(1)", "io-error"}},
      {"[[overrides]]\nfiles = [\"*.py\"]\nseverity = { log-print = \"error\" }",
       "x/a.py",
       "python",
       {"file-size", "log-print(1):error", "io-error"}},
      // nested overrides: the second works on what the first left, its severity wins
      {"[[overrides]]\nfiles = [\"src/\"]\nseverity = { io-error = \"warning\", no-utils = \"off\" }\n"
       "[[overrides]]\nfiles = [\"src/deep/\"]\nseverity = { io-error = \"error\", no-utils = \"info\" }\n"
       "ignore = [\"tag:size\"]",
       "src/deep/a.py",
       "python",
       {"log-print(1)", "io-error:error"}},
      {"[[overrides]]\nfiles = [\"src/\"]\nseverity = { io-error = \"warning\", no-utils = \"off\" }\n"
       "[[overrides]]\nfiles = [\"src/deep/\"]\nseverity = { io-error = \"error\", no-utils = \"info\" }\n"
       "ignore = [\"tag:size\"]",
       "src/flat/a.py",
       "python",
       {"file-size", "log-print(1)", "io-error:warning"}},
      // a replacement runs in place of the rule it replaces, and overrides reach it by any of its names
      {"[replace]\nlog-print = \"log-print-v2\"\n[[overrides]]\nfiles = [\"src/\"]\nseverity = { ZVLOG002 = \"info\" }",
       "src/a.py",
       "python",
       {"file-size", "no-utils", "log-print-v2:info", "io-error"}},
      {"[replace]\nlog-print = \"log-print-v2\"\n[[overrides]]\nfiles = [\"src/\"]\nseverity = { ZVLOG002 = \"info\" }",
       "lib/a.ts",
       "typescript",
       {"file-size", "io-error"}},
      // an override whose files hold only a negation never applies
      {"[[overrides]]\nfiles = [\"!src/\"]\nignore = [\"all\"]",
       "lib/a.py",
       "python",
       {"file-size", "log-print(1)", "io-error"}},
      // an override whose glob is negated for a deeper folder does not apply there
      {"[[overrides]]\nfiles = [\"src/\", \"!src/keep/\"]\nignore = [\"all\"]",
       "src/keep/a.py",
       "python",
       {"file-size", "no-utils", "log-print(1)", "io-error"}},
      {"[[overrides]]\nfiles = [\"src/\", \"!src/keep/\"]\nignore = [\"all\"]", "src/other/a.py", "python", {}},
  };
  for (const auto& c : cases) {
    auto rules = resolve_rules(config_of(c.toml), catalog());
    ASSERT_TRUE(rules.has_value()) << c.toml << "\n" << rules.error().display();
    const std::optional<std::string_view> language = c.language ? std::optional<std::string_view>(*c.language)
                                                                : std::nullopt;
    EXPECT_EQ(summary(*rules, rules_for_path(*rules, c.path, language)), c.expected) << c.toml << "\npath " << c.path;
  }
}

TEST(RulesForPath, StepsThroughTheEntriesOneRuleAtATime) {
  auto rules = resolve_rules(config_of("[[overrides]]\nfiles = [\"**\"]\nignore = [\"all\"]"), catalog());
  ASSERT_TRUE(rules.has_value());
  std::size_t position = 0;
  std::vector<std::string> ids;
  while (auto rule = next_rule_for_path(*rules, position, "src/a.py", "python")) {
    ids.push_back(rule->rule->id);
    EXPECT_EQ(position, rule->entry + 1);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"file-size", "no-utils", "log-print", "io-error"}));
  EXPECT_EQ(position, rules->entries.size());
  // the overrides come after the steps
  EXPECT_TRUE(rules_for_path(*rules, "src/a.py", "python").empty());
}

TEST(CompileOverride, AFaultInFilesIsLocatedAtTheOverride) {
  Override entry;
  entry.files = {"ok", "bad\\"};
  const auto compiled = compile_override(entry, 1, catalog());
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error(),
            config_error_at("overrides[1].files", "dangling `\\` at the end of the glob: it escapes nothing"));

  entry.files = {"src/"};
  entry.ignore = {"ZVLOG", "Bad!"};
  entry.severity = {{"utils-module", Severity::Off}, {"gone", Severity::Info}, {"ZV001", Severity::Warning}};
  const auto good = compile_override(entry, 0, catalog());
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->ignore.size(), 1u);
  EXPECT_EQ(good->severity,
            (std::vector<OverrideSeverity>{{"io-error", Severity::Warning, 7}, {"no-utils", Severity::Off, 1}}));
  EXPECT_EQ(good->ignores_rule,
            (std::vector<bool>{false, false, false, false, false, true, true, false, false, false}));
}

}  // namespace
