// Whose entries the searches above a linted tree use: the runner's and root's, and those of a
// user who owns the folder that holds the entry and controls the tree (owns it or a folder
// above it). The rule as a table of owners, then the owners that a real path's chain gives.
#include "platform/io/search_trust.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempTree;
using test_support::WorkingFolder;

constexpr uid_t kRoot = 0;
constexpr uid_t kCi = 1000;       // owns a checkout
constexpr uid_t kNobody = 65534;  // owns a folder in the shared temporary folder
constexpr uid_t kThird = 1003;

using Chain = std::optional<std::vector<uid_t>>;

TEST(SearchTrust, TheRuleAsATable) {
  struct Case {
    const char* name;
    uid_t runner;
    uid_t owner;
    std::optional<uid_t> holder;
    std::vector<Chain> chains;  // of each tree, from the tree up to "/"
    bool entry;                 // a found entry owned by `owner` in a folder of `holder` is used
    bool cache;                 // the cache may be kept in a folder of `owner`
  };
  const Case cases[] = {
      {"the runner's own", kCi, kCi, kThird, {{{kRoot, kRoot}}}, true, true},
      {"root's, in anyone's folder", kCi, kRoot, kThird, {{{kCi, kRoot}}}, true, true},
      {"the checkout owner's, linting their checkout as root", kRoot, kCi, kCi, {{{kCi, kRoot, kRoot}}}, true, true},
      {"the checkout owner's, linting root's file in it", kRoot, kCi, kCi, {{{kRoot, kCi, kRoot}}}, true, true},
      {"the checkout owner's, from a folder root made deeper in it",
       kRoot,
       kCi,
       kCi,
       {{{kRoot, kRoot, kCi, kRoot}}},
       true,
       true},
      {"the checkout owner's, linting two files of which root made one",
       kRoot,
       kCi,
       kCi,
       {{{kCi, kCi, kRoot}}, {{kRoot, kCi, kRoot}}},
       true,
       true},
      {"the checkout owner's in a folder of root's (the shared folder)",
       kRoot,
       kCi,
       kRoot,
       {{{kCi, kRoot}}},
       false,
       true},
      {"the checkout owner's in a folder of a third user", kRoot, kCi, kThird, {{{kCi, kThird, kRoot}}}, false, true},
      {"a third user's in the checkout", kRoot, kThird, kCi, {{{kRoot, kCi, kRoot}}}, false, false},
      {"a third user's in a folder of theirs in the shared folder, linting root's tree",
       kRoot,
       kNobody,
       kNobody,
       {{{kRoot, kRoot, kRoot}}},
       false,
       false},
      {"a third user's in a folder of theirs that holds the tree",
       kRoot,
       kNobody,
       kNobody,
       {{{kRoot, kNobody, kRoot}}},
       true,
       true},
      {"a user who controls one tree of two", kRoot, kCi, kCi, {{{kCi, kRoot}}, {{kRoot, kRoot}}}, false, false},
      {"a tree whose owners cannot be told", kRoot, kCi, kCi, {std::nullopt}, false, false},
      {"a folder whose owner cannot be told", kRoot, kCi, std::nullopt, {{{kCi, kRoot}}}, false, true},
      {"a third user's in a folder of theirs, linting root's tree as a runner who is not root",
       kCi,
       kThird,
       kThird,
       {{{kRoot}}},
       false,
       false},
  };
  for (const auto& c : cases) {
    const auto controllers = platform::common_controllers(c.chains);
    EXPECT_EQ(platform::trusted_entry(c.runner, c.owner, c.holder, controllers), c.entry) << c.name;
    EXPECT_EQ(platform::trusted_cache_place(c.runner, c.owner, controllers), c.cache) << c.name;
  }
}

// The owners of a path and of every folder above it, as the system resolves it; a missing path
// is stood for by the nearest folder above it that exists.
TEST(SearchTrust, TheOwnerChainOfAPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  tree.file("nob/gen/f.py", "x\n");
  tree.folder("elsewhere");
  tree.link("nob/linked", "../elsewhere");
  for (const auto& [path, owner] : {std::pair{"nob", kNobody}, std::pair{"nob/gen/f.py", kThird}}) {
    ASSERT_EQ(::lchown((tree.root() / path).c_str(), owner, owner), 0) << path;
  }
  // the owners of the tree's own folder and those above it, all root's in a test's temporary folder
  const fs::path root = tree.root();
  const auto above = platform::owner_chains({&root, 1}).front();
  ASSERT_TRUE(above.has_value());
  const auto with = [&](std::vector<uid_t> owners) {
    owners.insert(owners.end(), above->begin(), above->end());
    return Chain(owners);
  };
  const WorkingFolder cwd(tree.root() / "nob");
  struct Case {
    fs::path path;
    Chain chain;
  };
  const Case cases[] = {
      {tree.root() / "nob/gen/f.py", with({kThird, kRoot, kNobody})},
      {"gen/f.py", with({kThird, kRoot, kNobody})},
      {"gen/missing/new.py", with({kRoot, kNobody})},
      {"linked", with({kRoot})},                      // where the link leads, not where it lies
      {"linked/../nob/gen", with({kRoot, kNobody})},  // ".." after a link leaves where it leads
      {".", with({kNobody})},
  };
  // all at once, as for the paths of one run, sharing what their folders have in common
  std::vector<fs::path> paths;
  for (const auto& c : cases) paths.push_back(c.path);
  const auto chains = platform::owner_chains(paths);
  ASSERT_EQ(chains.size(), paths.size());
  for (std::size_t at = 0; at < paths.size(); ++at) EXPECT_EQ(chains[at], cases[at].chain) << paths[at];
}

// A document's trust for the language server: trees that the same users control are judged
// alike, whatever their paths.
TEST(SearchTrust, TreesOfTheSameControllersAreJudgedAlike) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  tree.file("nob/a.py", "x\n");
  tree.file("nob/rootgen/b.py", "x\n");
  tree.file("mine/c.py", "x\n");
  ASSERT_EQ(::chown((tree.root() / "nob").c_str(), kNobody, kNobody), 0);
  const auto trust = [&](const char* path) { return platform::SearchTrust({tree.root() / path}, {}); };
  EXPECT_TRUE(trust("nob").judges_like(trust("nob/rootgen/b.py")));
  EXPECT_TRUE(trust("nob/missing.py").judges_like(trust("nob/a.py")));
  EXPECT_TRUE(trust("mine/c.py").judges_like(trust("missing")));
  EXPECT_FALSE(trust("nob/a.py").judges_like(trust("mine/c.py")));
  EXPECT_FALSE(platform::SearchTrust::anyone().judges_like(trust("mine/c.py")));
}

}  // namespace
