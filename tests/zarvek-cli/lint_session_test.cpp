// The lint session on small projects: the extra rule files, the working folder's place below
// the root, the native rules of a path, the fingerprint, and the suppression context.
#include "zarvek-cli/lint_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "zarvek-config/config_settings.hpp"

namespace {

using namespace zarvek_cli;
using test_support::TempTree;
using test_support::WorkingFolder;

// Builds a session or records the failure and gives back an empty one, so that a test can go on to
// its own expectations. No folder is passed in: tests that depend on a zarvek.toml write it and
// enter its tree through WorkingFolder before they call this.
LintSession built(const LintArgs& args = {}) {
  auto session = build_lint_session(args);
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return LintSession{};
  }
  // `*session` is an lvalue, so without the move the return would copy the session.
  return std::move(*session);
}

zarvek_config::ConfigArg setting(std::string_view text) {
  auto table = zarvek_config::parse_config_setting(text);
  EXPECT_TRUE(table.has_value()) << text;
  // When the text does not parse, the failure is already recorded and an empty table stands in,
  // which avoids reading a result that holds no value.
  return zarvek_config::ConfigArg{zarvek_config::ConfigArg::Setting{table ? *table : platform::toml::TomlTable{}}};
}

// rules_of_path gives indexes into `native_rules`, which are turned into ids here. The engine's
// order is kept, so the expected lists in the tests fix the order too.
std::vector<std::string> native_ids(const LintSession& session, std::string_view path) {
  std::vector<std::string> ids;
  for (const auto index : session.engine.rules_of_path(path)) {
    ids.emplace_back(session.engine.native_rules.at(index)->id());
  }
  return ids;
}

TEST(ExtraRuleFiles, OnlyYmlFilesInNameOrder) {
  TempTree tree;
  // `b.yml` is written before `a.yml`, so the expected order cannot come from the order of
  // creation. The other three names are left out: a different extension, a name with nothing
  // before `.yml`, and upper case.
  tree.file("rules/b.yml", "id: b\n");
  tree.file("rules/a.yml", "id: a\n");
  tree.file("rules/c.yaml", "id: c\n");
  tree.file("rules/.yml", "id: dot\n");
  tree.file("rules/D.YML", "id: upper\n");
  auto texts = list_extra_rule_files(tree.root() / "rules");
  ASSERT_TRUE(texts.has_value()) << texts.error().display();
  EXPECT_EQ(*texts, (std::vector<std::string>{"id: a\n", "id: b\n"}));

  // No folder at all is not an error and gives an empty list.
  EXPECT_EQ(list_extra_rule_files(std::nullopt).value(), std::vector<std::string>{});
}

TEST(ExtraRuleFiles, FailuresCarryTheSystemsTextAlone) {
  TempTree tree;
  // A folder whose name ends in `.yml` passes the name filter and then fails when it is read.
  tree.folder("folder/d.yml");
  // The byte 0xff cannot occur in valid UTF-8.
  tree.file("binary/x.yml", "id: \xff\n");
  struct Case {
    const char* folder;
    std::string message;
  };
  const Case cases[] = {
      {"missing", "No such file or directory"},
      {"folder", "Is a directory"},
      {"binary", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto texts = list_extra_rule_files(tree.root() / c.folder);
    ASSERT_FALSE(texts.has_value()) << c.folder;
    // Compared in full, so a path or prefix added to the message would fail here.
    EXPECT_EQ(texts.error().display(), c.message) << c.folder;
  }
}

TEST(LintSession, AtTheRootPathsAreUsedAsGiven) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\n");
  WorkingFolder cwd(tree.root());
  const auto session = built();
  // At the root the prefix is absent, not an empty string.
  EXPECT_EQ(session.cwd_prefix, std::nullopt);
  EXPECT_TRUE(session.io_error_active);
  EXPECT_FALSE(session.has_extension_rules);
  EXPECT_TRUE(session.norvel_enabled);
  // `pkg/utils.py` is not created in the tree, so the rules are chosen from the path's text.
  EXPECT_EQ(native_ids(session, "pkg/utils.py"),
            (std::vector<std::string>{"file-size-guard", "no-utils", "no-artifacts-in-package", "no-notebooks",
                                      "no-tests-in-package"}));
}

TEST(LintSession, BelowTheRootGlobsSeeTheRootRelativePath) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\nextend-exclude = [\"sub/skip.py\"]\n");
  tree.folder("sub");
  WorkingFolder cwd(tree.root() / "sub");
  const auto session = built();
  EXPECT_EQ(session.cwd_prefix, "sub");
  ASSERT_TRUE(session.engine.is_excluded);
  // Paths are given relative to the working folder and matched below the root: `skip.py` becomes
  // `sub/skip.py` and fits the pattern, while `sub/skip.py` becomes `sub/sub/skip.py` and does
  // not.
  EXPECT_TRUE(session.engine.is_excluded("skip.py", false));
  EXPECT_FALSE(session.engine.is_excluded("sub/skip.py", false));
  EXPECT_TRUE(session.engine.is_excluded_or_under("skip.py"));
  // With no include patterns configured these two callbacks stay empty, so callers must test them
  // before calling.
  EXPECT_FALSE(session.engine.is_included);
  EXPECT_FALSE(session.engine.may_hold_included);
}

TEST(LintSession, LanguagesListLeavesOtherPathsWithoutNativeRules) {
  TempTree tree;
  tree.file("zarvek.toml", "languages = [\"python\"]\nextend-include = [\"vendor/\"]\n");
  WorkingFolder cwd(tree.root());
  const auto session = built();
  // Neither a Rust file nor a file without an extension belongs to the one listed language.
  EXPECT_TRUE(native_ids(session, "src/lib.rs").empty());
  EXPECT_TRUE(native_ids(session, "Makefile").empty());
  EXPECT_FALSE(native_ids(session, "src/lib.py").empty());
  ASSERT_TRUE(session.engine.is_included);
  EXPECT_TRUE(session.engine.is_included("vendor/x.py"));
  // The folder is asked about without the pattern's trailing slash.
  EXPECT_TRUE(session.engine.may_hold_included("vendor"));
}

TEST(LintSession, FingerprintFollowsTheConfiguration) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\n");
  WorkingFolder cwd(tree.root());
  const auto first = built().fingerprint;
  // Equal input must give an equal fingerprint, or the differences checked below would prove
  // nothing.
  EXPECT_EQ(built().fingerprint, first);

  LintArgs with_setting;
  with_setting.project.config.push_back(setting("preview = true"));
  EXPECT_NE(built(with_setting).fingerprint, first);

  LintArgs with_selection;
  with_selection.project.ignore.push_back("no-utils");
  EXPECT_NE(built(with_selection).fingerprint, first);

  // Rewriting the file comes last, since the comparisons above need the configuration that `first`
  // was built from.
  tree.file("zarvek.toml", "select = [\"default\"]\n[code-dirs]\npython = [\"src\"]\n");
  EXPECT_NE(built().fingerprint, first);
}

TEST(LintSession, ExtraRulesAreReadOnlyWithStructuralRules) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  LintArgs args;
  args.extra_rules = tree.root() / "missing";
  EXPECT_FALSE(build_lint_session(args).has_value());
  // The missing folder stays set. The build now succeeds because the extra rules are not read once
  // structural rules are off.
  args.no_norvel = true;
  const auto session = build_lint_session(args);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  EXPECT_FALSE(session->norvel_enabled);
}

TEST(PrepareSuppressions, EveryRuleByItsNamesAndTheReportsOfActiveRules) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\nignore = [\"invalid-suppression\"]\nexternal = [\"E*\"]\n");
  WorkingFolder cwd(tree.root());
  const auto session = built();
  const auto context = prepare_suppressions(session.rules);
  EXPECT_EQ(context.noqa_prefixes, std::vector<std::string>{"ZV"});
  // an inactive rule is still a known name
  ASSERT_TRUE(context.names.contains("ZVSTRUC006"));
  EXPECT_EQ(context.names.at("ZVSTRUC006"), "cognitive-complexity");
  EXPECT_EQ(context.names.at("ZV001"), "io-error");
  EXPECT_EQ(context.unused_severity, zarvek_core::DiagnosticSeverity::Warning);
  // `invalid-suppression` is ignored in the configuration, so its report has no severity, while
  // the unused report keeps its own.
  EXPECT_EQ(context.invalid_severity, std::nullopt);
  ASSERT_TRUE(context.is_external);
  // The pattern `E*` covers E501 but not F401.
  EXPECT_TRUE(context.is_external("E501"));
  EXPECT_FALSE(context.is_external("F401"));
}

TEST(RootRelative, PrefixJoinedWithASlash) {
  // Without a prefix the path comes back unchanged, with no slash in front.
  EXPECT_EQ(root_relative(std::nullopt, "a.py"), "a.py");
  EXPECT_EQ(root_relative("sub/dir", "a.py"), "sub/dir/a.py");
}

}  // namespace
