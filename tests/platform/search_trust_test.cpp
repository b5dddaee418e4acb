// Whose entries the searches above a linted tree use: the runner's and root's, those of a user
// who owns the folder that holds the entry and controls the tree (owns it or a folder above it),
// and those of a group that may rename in a folder of the tree's path, in a folder of that
// group. The rule as a table of owners, then the owners and groups that a real path gives.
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

constexpr gid_t kTeam = 2000;  // a group that shares checkouts, without a group entry
constexpr uid_t kMember = 1001;
constexpr uid_t kOtherMember = 1002;

using Owners = std::vector<uid_t>;
using Chain = std::optional<Owners>;
using Links = std::optional<std::vector<platform::Ownership>>;

// A folder of `user` and of the group of the same number, which only its owner may write to.
platform::Ownership folder(uid_t user) { return {user, user, S_IFDIR | 0755}; }
// A folder of `user` with the group `group` and the permission bits `bits`.
platform::Ownership folder(uid_t user, gid_t group, mode_t bits) { return {user, group, S_IFDIR | bits}; }
// The folders of a tree's path that `owners` own, from the tree up.
Links chain(const Owners& owners) {
  std::vector<platform::Ownership> links;
  for (const uid_t owner : owners) links.push_back(folder(owner));
  return links;
}
// The owners of each link of `links`.
Chain users_of(const Links& links) {
  if (!links) return std::nullopt;
  Owners owners;
  for (const platform::Ownership& link : *links) owners.push_back(link.user);
  return owners;
}

TEST(SearchTrust, TheRuleAsATable) {
  struct Case {
    const char* name;
    uid_t runner;
    platform::Ownership owner;
    std::optional<platform::Ownership> holder;
    std::vector<Links> chains;  // of each tree, from the tree up to "/"
    bool entry;                 // a found entry owned by `owner` in a folder of `holder` is used
    bool cache;                 // the cache may be kept in a folder owned as `owner` is
  };
  // a checkout that the team shares (2775), of a user who is not in it, in root's folder
  const platform::Ownership shared = folder(kThird, kTeam, 02775);
  const Links team_checkout = std::vector{shared, folder(kRoot)};
  // a level that a member made in it for themself and the team (2770)
  const platform::Ownership members = folder(kMember, kTeam, 02770);
  const Case cases[] = {
      {"the runner's own", kCi, folder(kCi), folder(kThird), {chain({kRoot, kRoot})}, true, true},
      {"root's, in anyone's folder", kCi, folder(kRoot), folder(kThird), {chain({kCi, kRoot})}, true, true},
      {"the checkout owner's, linting their checkout as root",
       kRoot,
       folder(kCi),
       folder(kCi),
       {chain({kCi, kRoot, kRoot})},
       true,
       true},
      {"the checkout owner's, linting root's file in it",
       kRoot,
       folder(kCi),
       folder(kCi),
       {chain({kRoot, kCi, kRoot})},
       true,
       true},
      {"the checkout owner's, from a folder root made deeper in it",
       kRoot,
       folder(kCi),
       folder(kCi),
       {chain({kRoot, kRoot, kCi, kRoot})},
       true,
       true},
      {"the checkout owner's, linting two files of which root made one",
       kRoot,
       folder(kCi),
       folder(kCi),
       {chain({kCi, kCi, kRoot}), chain({kRoot, kCi, kRoot})},
       true,
       true},
      {"the checkout owner's in a folder of root's (the shared folder)",
       kRoot,
       folder(kCi),
       folder(kRoot),
       {chain({kCi, kRoot})},
       false,
       true},
      {"the checkout owner's in a folder of a third user",
       kRoot,
       folder(kCi),
       folder(kThird),
       {chain({kCi, kThird, kRoot})},
       false,
       true},
      {"a third user's in the checkout",
       kRoot,
       folder(kThird),
       folder(kCi),
       {chain({kRoot, kCi, kRoot})},
       false,
       false},
      {"a third user's in a folder of theirs in the shared folder, linting root's tree",
       kRoot,
       folder(kNobody),
       folder(kNobody),
       {chain({kRoot, kRoot, kRoot})},
       false,
       false},
      {"a third user's in a folder of theirs that holds the tree",
       kRoot,
       folder(kNobody),
       folder(kNobody),
       {chain({kRoot, kNobody, kRoot})},
       true,
       true},
      {"a user who controls one tree of two",
       kRoot,
       folder(kCi),
       folder(kCi),
       {chain({kCi, kRoot}), chain({kRoot, kRoot})},
       false,
       false},
      {"a tree whose owners cannot be told", kRoot, folder(kCi), folder(kCi), {std::nullopt}, false, false},
      {"a folder whose owner cannot be told", kRoot, folder(kCi), std::nullopt, {chain({kCi, kRoot})}, false, true},
      {"a third user's in a folder of theirs, linting root's tree as a runner who is not root",
       kCi,
       folder(kThird),
       folder(kThird),
       {chain({kRoot})},
       false,
       false},
      {"a member's level in a checkout that the group shares, for another member",
       kOtherMember,
       members,
       shared,
       {team_checkout},
       true,
       true},
      {"the same for root", kRoot, members, shared, {team_checkout}, true, true},
      {"a member's level in a level of another member",
       kOtherMember,
       folder(1004, kTeam, 02770),
       members,
       {team_checkout},
       true,
       true},
      {"a group's level in a checkout that only its owner may write to",
       kOtherMember,
       members,
       folder(kThird, kTeam, 02755),
       {std::vector{folder(kThird, kTeam, 02755), folder(kRoot)}},
       false,
       false},
      {"a group's level in a checkout that the group may write to but is sticky",
       kOtherMember,
       members,
       folder(kThird, kTeam, 03775),
       {std::vector{folder(kThird, kTeam, 03775), folder(kRoot)}},
       false,
       false},
      {"a group's level where a folder above the checkout is the group's",
       kOtherMember,
       members,
       folder(kThird, kTeam, 02755),
       {std::vector{folder(kThird, kTeam, 02755), folder(kRoot, kTeam, 02775), folder(kRoot)}},
       true,
       true},
      {"a group's level in a folder of another group",
       kOtherMember,
       members,
       folder(kThird, 3000, 02775),
       {team_checkout},
       false,
       true},
      {"a group's level in a folder of the group that every user may write to",
       kOtherMember,
       folder(kMember, kTeam, 02777),
       folder(kThird, kTeam, 02777),
       {team_checkout},
       false,
       false},
      {"a third user's own level in the shared checkout",
       kOtherMember,
       folder(kNobody),
       shared,
       {team_checkout},
       false,
       false},
      {"a group that shares one tree of two",
       kOtherMember,
       members,
       shared,
       {team_checkout, chain({kRoot})},
       false,
       false},
      {"a group that may write a file that is the tree, but no folder of its path",
       kOtherMember,
       members,
       folder(kThird, kTeam, 02755),
       {std::vector{platform::Ownership{kThird, kTeam, S_IFREG | 0664}, folder(kThird, kTeam, 02755)}},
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
  const auto above = users_of(platform::owner_chains({&root, 1}).front());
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
  for (std::size_t at = 0; at < paths.size(); ++at) EXPECT_EQ(users_of(chains[at]), cases[at].chain) << paths[at];
}

// The groups that control a tree are told from the folders of its real path: one that its group
// may write to and that is not sticky lets the group's members replace the tree.
TEST(SearchTrust, TheGroupThatMayRenameInAFolderOfThePathControlsTheTree) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  struct Case {
    const char* name;
    mode_t bits;  // of the folder above the checkout
    bool controls;
  };
  const Case cases[] = {
      {"shared with the group", 02775, true},
      {"writable by the group without set-group-id", 0775, true},
      {"writable by the group but sticky", 03775, false},
      {"only its owner may write to it", 02755, false},
  };
  // a member's file in a folder of the team that its owner alone may write to
  const platform::Ownership file{kMember, kTeam, S_IFREG | 0644};
  const platform::Ownership holder = folder(kThird, kTeam, 02755);
  for (const auto& c : cases) {
    const TempTree tree;
    tree.folder("team/co/src");
    tree.folder("solo");
    for (const char* path : {"team", "team/co", "solo"}) {
      ASSERT_EQ(::chown((tree.root() / path).c_str(), kThird, kTeam), 0) << c.name;
    }
    ASSERT_EQ(::chmod((tree.root() / "team").c_str(), c.bits), 0) << c.name;
    ASSERT_EQ(::chmod((tree.root() / "team/co").c_str(), 02755), 0) << c.name;
    const platform::SearchTrust trust({tree.root() / "team/co/src"}, {});
    EXPECT_EQ(trust.trusts(file, holder), c.controls) << c.name;
    // a tree of the same owner that the group cannot replace is judged otherwise
    EXPECT_TRUE(trust.judges_like(platform::SearchTrust({tree.root() / "team/co"}, {}))) << c.name;
    EXPECT_EQ(trust.judges_like(platform::SearchTrust({tree.root() / "solo"}, {})), !c.controls) << c.name;
  }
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
