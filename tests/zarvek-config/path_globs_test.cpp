// Path globs of the configuration: anchored folders, reaching them, the compile errors tied to
// keys and rules, and the operations that the rule selection and the walk call.
#include "zarvek-config/path_globs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_catalog.hpp"

namespace {

using namespace zarvek_config;

// A list that does not compile is recorded as a non-fatal failure and an empty PathGlobs comes
// back, so the calling test keeps running and its later mismatches follow from that first failure.
PathGlobs compiled(const std::vector<std::string>& globs) {
  auto made = compile_path_globs(globs);
  EXPECT_TRUE(made.has_value());
  return made ? std::move(*made) : PathGlobs();
}

TEST(PathGlobs, AnchoredComponentsStopAtTheFirstWildComponent) {
  const std::vector<std::string> globs = {"src/gen/",   "/build",          "*.py", "**/tmp", "# note", "!keep",
                                          "docs/*/api", "  /a/b{c,d}/e  ", "/",    "",       "x\\*/y", "a//b/*"};
  const std::vector<std::vector<std::string>> expected = {{"src", "gen"}, {"build"}, {}, {}, {"docs"}, {"a"}, {}, {},
                                                          {"a", "", "b"}};
  EXPECT_EQ(anchored_glob_components(globs), expected);
  EXPECT_EQ(compiled(globs).anchored(), expected);
}

TEST(PathGlobs, ReachesTheFoldersOnTheWayToAnAnchoredGlobAndBelowIt) {
  const PathGlobs gen = compiled({"src/gen"});
  // `src` does not match `src/gen`, but a walk has to enter it to get there. Whole components are
  // compared from the root, so neither `srcx` nor a top-level `gen` counts.
  for (const std::string folder : {"src", "src/gen", "src/gen/x"})
    EXPECT_TRUE(gen.reaches_anchored_glob(folder)) << folder;
  for (const std::string folder : {"lib", "srcx", "gen"}) EXPECT_FALSE(gen.reaches_anchored_glob(folder)) << folder;
  // `*.py` has no anchored component, so this one glob opens every folder asked about here, `lib`
  // included.
  const PathGlobs anywhere = compiled({"src/gen", "*.py"});
  for (const std::string folder : {"lib", "a/b/c"}) EXPECT_TRUE(reaches_anchored_glob(anywhere, folder)) << folder;
  // a negation or a comment reaches nothing
  EXPECT_FALSE(compiled({"!src/gen", "# src"}).reaches_anchored_glob("lib"));
  EXPECT_FALSE(compiled({}).reaches_anchored_glob("src"));
}

TEST(PathGlobs, MatchesAndMatchesWithParents) {
  // `matches` judges the path alone, while the variant with parents climbs until a folder decides.
  // For `a/b/c.txt` the negated `a/b` decides before `a` is asked; for `a/x/c.txt` nothing decides
  // below `a`, which matches.
  const PathGlobs dirs = compiled({"a/", "!a/b/"});
  EXPECT_FALSE(dirs.matches("a/b/c.txt", false));
  EXPECT_FALSE(dirs.matches_with_parents("a/b/c.txt"));
  EXPECT_TRUE(dirs.matches_with_parents("a/x/c.txt"));
  EXPECT_TRUE(dirs.matches("a", true));
  EXPECT_FALSE(dirs.matches("a", false));
  EXPECT_EQ(dirs.verdict("a/b", true), platform::glob::Verdict::Negated);
  EXPECT_EQ(dirs.verdict_with_parents("a/b/c"), platform::glob::Verdict::Negated);
  // an unclosed "[" is accepted and stands for itself
  EXPECT_EQ(check_glob("gen[1"), std::nullopt);
  const PathGlobs bracket = compiled({"gen[1"});
  EXPECT_TRUE(bracket.matches("gen[1", false));
  EXPECT_FALSE(bracket.matches("gen1", false));
  // a list without globs matches nothing
  const PathGlobs none = compiled({});
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.matches_with_parents("a"));
  EXPECT_TRUE(PathGlobs().empty());
  // A list with only a comment is not empty, so `empty()` being false does not promise that
  // something can match.
  EXPECT_FALSE(compiled({"# only a comment"}).empty());
}

TEST(PathGlobs, FaultsAreTiedToTheirKeyOrRule) {
  const std::vector<std::string> globs = {"ok", "a\\", "[z-a]"};
  const auto faults = compile_path_globs(globs);
  ASSERT_FALSE(faults.has_value());
  const std::string dangling = "dangling `\\` at the end of the glob: it escapes nothing";
  const std::string range = "invalid character range `z-a`: `z` comes after `a`";
  // Both faults are reported in one pass, each with the zero-based position of its glob in the
  // list.
  EXPECT_EQ(faults.error(), (std::vector<GlobFault>{{1, dangling}, {2, range}}));
  EXPECT_EQ(check_glob("a\\"), dangling);

  const auto config = compile_config_globs(globs, "extend-exclude");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), config_error_at("extend-exclude", dangling + "; " + range));

  const auto rule = compile_rule_globs(globs, config_tests::catalog().rules[0], "ignores");
  ASSERT_FALSE(rule.has_value());
  // For a rule the location names the rule and the field moves into the message; for a
  // configuration key the location is the key itself.
  EXPECT_EQ(rule.error(), config_error_at("rule file-size", "invalid `ignores` pattern: " + dangling + "; " + range));
  EXPECT_TRUE(compile_rule_globs(std::vector<std::string>{"*.py"}, config_tests::catalog().rules[0], "files"));
}

}  // namespace
