// The lint session on small projects: the extra rule files, the structural rules of a run, the
// working folder's place below the root, the native rules of a path, the fingerprint, and the
// suppression context.
#include "zarvek-lint/lint_session.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "zarvek-config/config_settings.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

// Builds a session for tests that expect success. A failed build is recorded with ADD_FAILURE
// because the ASSERT macros cannot be used in a function that returns a value. The caller then
// goes on with a default session, so its later expectations can fail as well; the first failure
// holds the real error. Tests that expect an error call build_lint_session directly.
LintSession built(const LintArgs& args = {}) {
  auto session = build_lint_session(args);
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return LintSession{};
  }
  // Dereferencing gives an lvalue, so without the move the session would be copied out of the
  // result.
  return std::move(*session);
}

// Turns one TOML text into the kind of argument that the project's config list takes. A text that
// does not parse fails the test, but an empty table still goes into the argument, because the
// missing value must not be dereferenced.
zarvek_config::ConfigArg setting(std::string_view text) {
  auto table = zarvek_config::parse_config_setting(text);
  EXPECT_TRUE(table.has_value()) << text;
  return zarvek_config::ConfigArg{zarvek_config::ConfigArg::Setting{table ? *table : platform::toml::TomlTable{}}};
}

// Maps the rule indexes the engine gives for a path to rule ids. The engine's order is kept, so
// comparing the result with a list checks the order too, and an index outside native_rules throws
// through at().
std::vector<std::string> native_ids(const LintSession& session, std::string_view path) {
  std::vector<std::string> ids;
  for (const auto index : session.engine.rules_of_path(path)) {
    ids.emplace_back(session.engine.native_rules.at(index)->id());
  }
  return ids;
}

// The files are created with b before a, so the expected order has to come from the listing
// itself. Of the five names only two count: `.yaml` is another extension, `.yml` alone is a bare
// dot name, and the upper-case `.YML` does not match.
TEST(ExtraRuleFiles, OnlyYmlFilesInNameOrder) {
  TempTree tree;
  tree.file("rules/b.yml", "id: b\n");
  tree.file("rules/a.yml", "id: a\n");
  tree.file("rules/c.yaml", "id: c\n");
  tree.file("rules/.yml", "id: dot\n");
  tree.file("rules/D.YML", "id: upper\n");
  auto files = list_extra_rule_files(tree.root() / "rules");
  ASSERT_TRUE(files.has_value()) << files.error().display();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].path, tree.root() / "rules/a.yml");
  EXPECT_EQ((*files)[0].text, "id: a\n");
  EXPECT_EQ((*files)[1].path, tree.root() / "rules/b.yml");
  EXPECT_EQ((*files)[1].text, "id: b\n");

  // No folder given is a success with an empty list, unlike a folder that is missing, which is an
  // error.
  EXPECT_TRUE(list_extra_rule_files(std::nullopt).value().empty());
}

TEST(ExtraRuleFiles, AFileThatCannotBeReadIsNamed) {
  TempTree tree;
  tree.folder("folder/d.yml");
  // The byte 0xff cannot occur in valid UTF-8, so this file can be opened but not taken as text.
  tree.file("binary/x.yml", "id: \xff\n");
  tree.folder("pipe");
  // Opening a pipe for reading normally blocks until something writes to it. A listing that opened
  // this one before looking at its file type could hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe/p.yml").c_str(), 0600), 0);
  struct Case {
    const char* folder;
    std::string message;
  };
  const std::string root = tree.root().string();
  // The first two cases fail on the folder itself, so the message names the option. The other
  // three fail on an entry inside the folder, and the message names that entry alone.
  const Case cases[] = {
      // the folder named with --extra-rules
      {"missing", fmt::format("cannot read the `--extra-rules` folder `{}/missing`: No such file or directory", root)},
      {"binary/x.yml", fmt::format("cannot read the `--extra-rules` folder `{}/binary/x.yml`: Not a directory", root)},
      {"folder", fmt::format("cannot read `{}/folder/d.yml`: Is a directory", root)},
      {"binary", fmt::format("cannot read `{}/binary/x.yml`: stream did not contain valid UTF-8", root)},
      {"pipe", fmt::format("cannot read `{}/pipe/p.yml`: not a regular file", root)},
  };
  for (const auto& c : cases) {
    auto files = list_extra_rule_files(tree.root() / c.folder);
    ASSERT_FALSE(files.has_value()) << c.folder;
    EXPECT_EQ(files.error().display(), c.message) << c.folder;
  }
}

// A rule document of one Python pattern.
std::string python_rule(std::string_view id) {
  // The text ends with a line feed, so a caller can append `---` and a further rule to make a text
  // of several documents.
  return fmt::format("id: {}\nlanguage: python\nrule:\n  pattern: eval($A)\n", id);
}

// A selection entry whose rule has one structural implementation with `text`.
zarvek_config::RuleEntry structural_entry(bool active, std::string text, std::optional<std::string> prefilter) {
  zarvek_config::RuleEntry entry;
  entry.active = active;
  // The prefilter belongs to the rule and not to its implementation, which is why one pattern has
  // to reach each document in the text.
  entry.rule.prefilter = std::move(prefilter);
  zarvek_catalog::Implementation implementation;
  implementation.kind = zarvek_catalog::ImplementationKind::Norvel;
  implementation.file_text = std::move(text);
  entry.rule.implementations.push_back(std::move(implementation));
  return entry;
}

// Checks three things in one list: inactive entries are dropped, a rule's prefilter is copied to
// its documents, and the extra files follow the catalog texts.
TEST(RunNorvelRules, ActiveCatalogTextsWithTheirPrefiltersThenExtraFiles) {
  TempTree tree;
  tree.file("rules/b.yml", python_rule("extra-b"));
  tree.file("rules/a.yml", python_rule("extra-a"));
  tree.file("broken/x.yml", "id: x\nlanguage: python\n");
  // The first entry holds three documents and a prefilter, the second is inactive, and the third
  // has no prefilter. With the two extra files that makes 3 + 0 + 1 + 2 = 6 rules.
  const std::vector<zarvek_config::RuleEntry> entries{
      structural_entry(true, python_rule("r1") + "---\n" + python_rule("r2") + "---\n" + python_rule("r3"), "ev+al"),
      structural_entry(false, python_rule("inactive"), std::nullopt),
      structural_entry(true, python_rule("plain"), std::nullopt),
  };
  auto rules = load_run_norvel_rules(entries, {}, tree.root() / "rules");
  ASSERT_TRUE(rules.has_value()) << rules.error().display();
  std::vector<std::string> seen;
  for (const auto& rule : *rules) {
    std::string line = rule.id();
    // A rule without an override is listed by its id alone. One whose override is not a plain
    // regex would make std::get throw, which also fails the test.
    if (rule.prefilter_override)
      line += " " + std::get<zarvek_norvel::PrefilterNode::Regex>(rule.prefilter_override->value).pattern;
    seen.push_back(line);
  }
  // every document of a text with a prefilter carries it; the extra files come last, by name
  EXPECT_EQ(seen, (std::vector<std::string>{"r1 ev+al", "r2 ev+al", "r3 ev+al", "plain", "extra-a", "extra-b"}));

  // a text that does not load fails the whole list with the loader's error, named by its file
  WorkingFolder cwd(tree.root());
  // The catalog entries are the ones that loaded above, so the error can only come from the extra
  // file, which has an id and a language but no rule. The folder is passed as an absolute path,
  // yet the message names the file relative to the working folder.
  const auto broken = load_run_norvel_rules(entries, {}, tree.root() / "broken");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().display().starts_with("invalid norvel rule in `broken/x.yml`: Fail to parse yaml"))
      << broken.error().display();
  EXPECT_EQ(broken.error().messages().size(), 3u) << broken.error().display();
}

// The same broken text is loaded twice, first as a rule of a project catalog and then as a
// built-in one, because the two name their file differently.
TEST(RunNorvelRules, ACatalogTextThatDoesNotLoadNamesItsRuleAndFile) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  auto entry = structural_entry(true, "id: y\n", std::nullopt);
  entry.rule.id = "acme/no-eval";
  entry.rule.family = "safety";
  entry.rule.implementations[0].file = "python.yml";
  entry.rule.catalog = "acme";
  // The catalog's name leads to its folder, and the rest of the path comes from the rule: family
  // `safety`, then `no-eval`, the id without its `acme/` prefix, then the file `python.yml`.
  const zarvek_project::ProjectCatalogs catalogs{{"acme", tree.root() / ".zarvek/rules/acme"}};
  const auto project = load_run_norvel_rules({entry}, catalogs, std::nullopt);
  ASSERT_FALSE(project.has_value());
  EXPECT_TRUE(project.error().display().starts_with(
      "invalid norvel rule `acme/no-eval` in `.zarvek/rules/acme/safety/no-eval/python.yml`: Fail to parse yaml"))
      << project.error().display();

  // Without a catalog the id has no prefix and the path starts at the family. The catalogs are
  // still passed, so it is the rule's own empty field that selects the built-in wording.
  entry.rule.id = "no-eval";
  entry.rule.catalog.reset();
  const auto builtin = load_run_norvel_rules({entry}, catalogs, std::nullopt);
  ASSERT_FALSE(builtin.has_value());
  EXPECT_TRUE(builtin.error().display().starts_with(
      "invalid norvel rule `no-eval` in `safety/no-eval/python.yml` of the built-in catalog: Fail to parse yaml"))
      << builtin.error().display();
}

TEST(LintSession, AtTheRootPathsAreUsedAsGiven) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\n");
  // The session is built with default arguments, so the project is found from the working folder,
  // which must be set before built() runs.
  WorkingFolder cwd(tree.root());
  const auto session = built();
  EXPECT_EQ(session.frame.cwd_prefix, std::nullopt);
  EXPECT_TRUE(session.io_error_active);
  EXPECT_FALSE(session.has_extension_rules);
  EXPECT_TRUE(session.norvel_enabled);
  // the built-in structural rules of the default selection, with their switches on
  EXPECT_FALSE(session.engine.rule_set->rules.empty());
  EXPECT_TRUE(session.engine.rule_set->switches.subtree_skipping);
  // The list is compared whole, so a native rule added to the default selection, or a change in
  // their order, has to be reflected here.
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
  EXPECT_EQ(session.frame.cwd_prefix, "sub");
  ASSERT_TRUE(session.engine.is_excluded);
  // The prefix `sub` is put before the path, so `skip.py` is matched as `sub/skip.py`. The next
  // line's path becomes `sub/sub/skip.py`, which the glob does not name.
  EXPECT_TRUE(session.engine.is_excluded("skip.py", false));
  EXPECT_FALSE(session.engine.is_excluded("sub/skip.py", false));
  EXPECT_TRUE(session.engine.is_excluded_or_under("skip.py", false));
  // other spellings of the same file get the same answer
  EXPECT_TRUE(session.engine.is_excluded("./skip.py", false));
  EXPECT_TRUE(session.engine.is_excluded("../sub/skip.py", false));
  EXPECT_TRUE(session.engine.is_excluded((tree.root() / "sub/skip.py").string(), false));
  // With no include setting these two callbacks are left empty, so code that uses them has to test
  // them before the call.
  EXPECT_FALSE(session.engine.is_included);
  EXPECT_FALSE(session.engine.may_hold_included);
}

TEST(LintSession, LanguagesListLeavesOtherPathsWithoutNativeRules) {
  TempTree tree;
  tree.file("zarvek.toml", "languages = [\"python\"]\nextend-include = [\"vendor/\"]\n");
  WorkingFolder cwd(tree.root());
  const auto session = built();
  EXPECT_TRUE(native_ids(session, "src/lib.rs").empty());
  EXPECT_TRUE(native_ids(session, "Makefile").empty());
  EXPECT_FALSE(native_ids(session, "src/lib.py").empty());
  ASSERT_TRUE(session.engine.is_included);
  // The second argument tells whether the path is a folder. `vendor/` covers the files below that
  // folder, whatever the flag says about the file itself.
  EXPECT_TRUE(session.engine.is_included("vendor/x.py", false));
  // the folder-only glob names the folder itself, not a file of that name
  EXPECT_TRUE(session.engine.is_included("vendor", true));
  EXPECT_FALSE(session.engine.is_included("vendor", false));
  EXPECT_TRUE(session.engine.may_hold_included("vendor"));
}

TEST(LintSession, FingerprintFollowsTheConfiguration) {
  TempTree tree;
  tree.file("zarvek.toml", "select = [\"default\"]\n");
  WorkingFolder cwd(tree.root());
  const auto first = built().fingerprint;
  // A second build from the same configuration must give the same value; otherwise the
  // inequalities below would prove nothing.
  EXPECT_EQ(built().fingerprint, first);

  LintArgs with_setting;
  with_setting.project.config.push_back(setting("preview = true"));
  EXPECT_NE(built(with_setting).fingerprint, first);

  LintArgs with_selection;
  with_selection.project.ignore.push_back("no-utils");
  EXPECT_NE(built(with_selection).fingerprint, first);

  // Rewriting the file has to come last, because the comparisons above differ from the first
  // session by their arguments alone.
  tree.file("zarvek.toml", "select = [\"default\"]\n[code-dirs]\npython = [\"src\"]\n");
  EXPECT_NE(built().fingerprint, first);
}

TEST(LintSession, ExtraRulesAreReadOnlyWithStructuralRules) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  LintArgs args;
  args.extra_rules = tree.root() / "missing";
  // The missing folder is an error while structural rules are on. With them switched off the same
  // arguments succeed, which shows that the folder is not read at all.
  EXPECT_FALSE(build_lint_session(args).has_value());
  args.no_norvel = true;
  const auto session = build_lint_session(args);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  EXPECT_FALSE(session->norvel_enabled);
  EXPECT_TRUE(session->engine.rule_set->rules.empty());
}

TEST(LintSession, ScanSwitchesFollowTheHiddenOptions) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  struct Case {
    bool no_prefilter, no_regions, no_subtree_skip;
    zarvek_norvel::ScanSwitches switches;
  };
  // The options are negative and the switches positive, so {false, true, false} gives {true,
  // false, true}. The last case breaks that pattern: no_prefilter alone turns all three switches
  // off.
  const Case cases[] = {
      {false, false, false, {true, true, true}},
      {false, true, false, {true, false, true}},
      {false, false, true, {true, true, false}},
      {true, false, false, {false, false, false}},  // without the prefilter there are no hits to use
  };
  for (const auto& c : cases) {
    LintArgs args;
    args.no_prefilter = c.no_prefilter;
    args.no_regions = c.no_regions;
    args.no_subtree_skip = c.no_subtree_skip;
    const LintSession session = built(args);
    const auto& switches = session.engine.rule_set->switches;
    EXPECT_EQ(std::tie(switches.prefilter, switches.regions, switches.subtree_skipping),
              std::tie(c.switches.prefilter, c.switches.regions, c.switches.subtree_skipping))
        << c.no_prefilter << c.no_regions << c.no_subtree_skip;
  }
}

TEST(PrepareSuppressions, EveryRuleByItsNamesAndTheReportsOfActiveRules) {
  TempTree tree;
  // Ignoring invalid-suppression leaves its severity empty in the context below, while the report
  // of unused suppressions stays active and keeps Warning.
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
  EXPECT_EQ(context.invalid_severity, std::nullopt);
  ASSERT_TRUE(context.is_external);
  // `E*` covers E501 but not F401, so the external setting is matched as a glob on the code.
  EXPECT_TRUE(context.is_external("E501"));
  EXPECT_FALSE(context.is_external("F401"));
}

}  // namespace
