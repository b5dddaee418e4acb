// The cached way: what changes the run-wide key and what does not, and a second run over the
// same files answered wholly by the cache with the same findings.
#include "zarvek-lint/cached_lint.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "support/temp_tree.hpp"
#include "zarvek-core/cache/cache_key.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

std::string key_of(const LintArgs& args) {
  auto session = build_lint_session(args);
  if (!session) {
    ADD_FAILURE() << session.error().display();
    return "";
  }
  auto key = result_cache_fingerprint(*session, args.extra_rules);
  if (!key) {
    ADD_FAILURE() << key.error().display();
    return "";
  }
  return *key;
}

TEST(ResultCacheFingerprint, ChangesWithWhatDecidesTheFindings) {
  TempTree tree;
  // a structural rule of an `--extra-rules` file
  const auto rule_text = [](const char* id) {
    return fmt::format("id: {}\nlanguage: python\nrule:\n  pattern: eval($A)\n", id);
  };
  tree.file("extra/a.yml", rule_text("a"));
  WorkingFolder cwd(tree.root());
  LintArgs plain;
  plain.extra_rules = tree.root() / "extra";
  const std::string first = key_of(plain);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(key_of(plain), first);

  LintArgs no_prefilter = plain;
  no_prefilter.no_prefilter = true;
  no_prefilter.no_regions = true;
  EXPECT_EQ(key_of(no_prefilter), first);

  LintArgs no_norvel = plain;
  no_norvel.no_norvel = true;
  const std::string without_structural = key_of(no_norvel);
  EXPECT_NE(without_structural, first);

  tree.file("extra/a.yml", rule_text("b"));
  EXPECT_NE(key_of(plain), first);
  // without structural rules the extra files are not part of the key
  EXPECT_EQ(key_of(no_norvel), without_structural);

  LintArgs ignoring = plain;
  ignoring.project.ignore.push_back("no-utils");
  EXPECT_NE(key_of(ignoring), key_of(plain));
}

// A file as the cached way reads it, with its bytes kept.
zarvek_core::KeyedFile keyed(std::string path, std::string bytes) {
  std::string key = zarvek_core::cache_file_key(path, path, bytes);
  return {{std::move(path), std::move(bytes)}, std::move(key)};
}

TEST(LintFilesCached, SecondRunIsAllHitsWithTheSameFindings) {
  TempTree tree;
  tree.file("pkg/utils.py", "x = 1\n");
  tree.file("pkg/ok.py", "y = 2\n");
  WorkingFolder cwd(tree.root());
  auto session = build_lint_session(LintArgs{});
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const std::vector<zarvek_core::KeyedFile> files{keyed("pkg/ok.py", "y = 2\n"), keyed("pkg/utils.py", "x = 1\n")};

  auto cache =
      zarvek_core::open_result_cache(zarvek_core::CacheFolder{tree.root() / "cache", {}}, std::string(64, 'a'));
  const auto first = lint_files_cached(*session, files, cache);
  EXPECT_EQ(first.hits, 0u);
  EXPECT_EQ(first.misses, 2u);
  ASSERT_EQ(first.findings.size(), 1u);
  EXPECT_EQ(first.findings[0].rule, "no-utils");

  EXPECT_FALSE(cache.entries_saved);
  ASSERT_TRUE(zarvek_core::save_result_cache(cache));

  // answered wholly by the saved file, which then needs no writing
  cache = zarvek_core::open_result_cache(zarvek_core::CacheFolder{tree.root() / "cache", {}}, std::string(64, 'a'));
  const auto second = lint_files_cached(*session, files, cache);
  EXPECT_EQ(second.hits, 2u);
  EXPECT_EQ(second.misses, 0u);
  EXPECT_EQ(second.findings, first.findings);
  EXPECT_TRUE(cache.entries_saved);
  EXPECT_EQ(cache.entries.size(), 2u);

  // a file listed twice is found twice, its findings reported for both listings
  const std::vector<zarvek_core::KeyedFile> twice{files[1], files[0], files[1]};
  const auto repeated = lint_files_cached(*session, twice, cache);
  EXPECT_EQ(repeated.hits, 3u);
  EXPECT_EQ(repeated.findings, (std::vector<zarvek_core::Diagnostic>{first.findings[0], first.findings[0]}));
  EXPECT_TRUE(cache.entries_saved);
  EXPECT_EQ(cache.entries.size(), 2u);

  // every file a hit, but a stored file not listed: its entry goes, so the file is written
  const auto fewer = lint_files_cached(*session, std::span(files).first(1), cache);
  EXPECT_EQ(fewer.hits, 1u);
  EXPECT_FALSE(cache.entries_saved);
  EXPECT_EQ(cache.entries.size(), 1u);

  // a changed file is a miss; entries of files no longer linted are dropped
  cache = zarvek_core::open_result_cache(zarvek_core::CacheFolder{tree.root() / "cache", {}}, std::string(64, 'a'));
  const std::vector<zarvek_core::KeyedFile> changed{keyed("pkg/ok.py", "y = 3\n")};
  const auto third = lint_files_cached(*session, changed, cache);
  EXPECT_EQ(third.misses, 1u);
  EXPECT_FALSE(cache.entries_saved);
  EXPECT_EQ(cache.entries.size(), 1u);
}

// A binary file missed by the cache gets what a plain run gives it: the rules of its path, not
// the structural rules of an empty document.
TEST(LintFilesCached, ABinaryFileGetsItsPathRulesOnly) {
  TempTree tree;
  tree.file("rules/mod.yml",
            "id: mod-root\nlanguage: python\nseverity: warning\nmessage: module\nrule: {kind: module}\n");
  WorkingFolder cwd(tree.root());
  LintArgs args;
  args.extra_rules = tree.root() / "rules";
  auto session = build_lint_session(args);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  zarvek_core::KeyedFile binary{{"pkg/utils.py", "", true},
                                zarvek_core::cache_file_key("pkg/utils.py", "pkg/utils.py", "", true)};
  zarvek_core::KeyedFile empty = keyed("pkg/utils.py", "");
  auto cache =
      zarvek_core::open_result_cache(zarvek_core::CacheFolder{tree.root() / "cache", {}}, std::string(64, 'a'));
  const auto binary_run = lint_files_cached(*session, std::span(&binary, 1), cache);
  ASSERT_EQ(binary_run.findings.size(), 1u);
  EXPECT_EQ(binary_run.findings[0].rule, "no-utils");
  const auto empty_run = lint_files_cached(*session, std::span(&empty, 1), cache);
  EXPECT_EQ(empty_run.misses, 1u);
  ASSERT_EQ(empty_run.findings.size(), 2u);
  EXPECT_EQ(empty_run.findings[0].rule, "mod-root");
}

}  // namespace
