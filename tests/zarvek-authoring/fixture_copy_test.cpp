// Fixture trees looked through and copied for the authoring commands: links that stay in the
// rule's folder are copied as their targets, others and loops are refused unread; scratch
// folders are made afresh without following a link.
#include "zarvek-authoring/fixture_copy.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/io/folder_at.hpp"
#include "support/folder_planter.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using zarvek_authoring::CopiedFiles;
using zarvek_authoring::copy_fixture_tree;
using zarvek_authoring::CopyTexts;
using zarvek_authoring::fresh_scratch;
using zarvek_authoring::rule_fixtures_tree;
using zarvek_authoring::survey_fixture_tree;

constexpr CopyTexts kTexts{"cannot read `{}`", "cannot create `{}`", "cannot copy `{}`"};

std::string read(const fs::path& path) {
  std::ostringstream out;
  out << std::ifstream(path).rdbuf();
  return out.str();
}

// The rule's folder as `rules test` and `rules conform` read its fixtures: through the
// catalog's tree, confined to the rule.
platform::RepositoryTree rule_tree(const fs::path& catalog, const std::string& rule) {
  auto tree = platform::RepositoryTree::open(catalog, {{}, "the catalog and the project"}, catalog);
  EXPECT_TRUE(tree);
  auto folder = tree->folder(rule);
  EXPECT_TRUE(folder) << folder.error().display();
  auto fixtures = rule_fixtures_tree(*folder);
  EXPECT_TRUE(fixtures) << fixtures.error().display();
  return std::move(*fixtures);
}

TEST(FixtureCopy, LinksInsideTheRuleAreCopiedAsTheirTargets) {
  test_support::TempTree tree;
  tree.file("rule/README.md", "readme");
  tree.file("rule/fixtures/valid/a.py", "a");
  tree.file("rule/fixtures/valid/sub/b.py", "b");
  tree.link("rule/fixtures/valid/readme.md", "../../README.md");
  tree.link("rule/fixtures/valid/again", "sub");
  const auto rule = rule_tree(tree.root(), "rule");
  EXPECT_EQ(survey_fixture_tree(rule, "fixtures/valid"), true);
  CopiedFiles copied;
  auto out = platform::open_folder(tree.folder("out"));
  ASSERT_TRUE(out);
  ASSERT_TRUE(copy_fixture_tree(rule, "fixtures/valid", *out, tree.root() / "out", "valid", copied, kTexts));
  EXPECT_EQ(copied.names,
            (std::vector<std::string>{"valid/a.py", "valid/again/b.py", "valid/readme.md", "valid/sub/b.py"}));
  EXPECT_TRUE(copied.linked);
  EXPECT_EQ(read(tree.root() / "out/readme.md"), "readme");
  EXPECT_FALSE(fs::is_symlink(tree.root() / "out/readme.md"));
}

// A copy tells whether anything it copied was reached through a link: what a program run on the
// copy says may quote it.
TEST(FixtureCopy, ACopyTellsWhetherAFileCameThroughALink) {
  test_support::TempTree tree;
  tree.file("rule/fixtures/shared.py", "shared");
  tree.file("rule/fixtures/valid/a.py", "a");
  tree.file("rule/fixtures/invalid/a.py", "a");
  tree.link("rule/fixtures/invalid/b.py", "../shared.py");
  const auto rule = rule_tree(tree.root(), "rule");
  for (const auto& [side, linked] : {std::pair{"valid", false}, std::pair{"invalid", true}}) {
    CopiedFiles copied;
    auto out = platform::open_folder(tree.folder(fmt::format("out-{}", side)));
    ASSERT_TRUE(out);
    ASSERT_TRUE(copy_fixture_tree(rule, fs::path("fixtures") / side, *out, tree.root() / "out", side, copied, kTexts));
    EXPECT_EQ(copied.linked, linked) << side;
  }
}

// A link that leaves the rule's folder is refused unread, by the survey before anything is
// copied as by the copy itself, and so is a link round a loop; nothing outside the rule reaches
// the copy. A link that leads nowhere is no file to the survey and one that cannot be copied.
TEST(FixtureCopy, LinksThatLeaveTheRuleOrLoopAreRefused) {
  const std::string leaves = "leads outside the folder of its rule through a symbolic link, so it is not read";
  const struct {
    std::string name;
    std::string link;
    std::string target;
    std::string refusal;       // of the survey and of the copy; empty: the survey finds a file
    std::string copy_refusal;  // when the copy's differs
  } cases[] = {
      {"a file outside", "rule/fixtures/valid/leak.py", "../../../secret.txt",
       "`{root}/rule/fixtures/valid/leak.py` " + leaves, ""},
      {"an absolute path", "rule/fixtures/valid/etc", "/etc", "`{root}/rule/fixtures/valid/etc` " + leaves, ""},
      {"a folder outside", "rule/fixtures/valid/up", "../../..", "`{root}/rule/fixtures/valid/up` " + leaves, ""},
      {"a file of another rule", "rule/fixtures/valid/other.py", "../../../other/README.md",
       "`{root}/rule/fixtures/valid/other.py` " + leaves, ""},
      {"the side folder itself", "rule/fixtures/valid", "../../other", "`{root}/rule/fixtures/valid` " + leaves, ""},
      {"a loop", "rule/fixtures/valid/loop", ".", "`{root}/rule/fixtures/valid/loop` links to a folder that holds it",
       ""},
      {"nowhere", "rule/fixtures/valid/gone", "missing.py", "",
       "cannot copy `{root}/rule/fixtures/valid/gone`: No such file or directory"},
  };
  for (const auto& c : cases) {
    test_support::TempTree tree;
    tree.file("secret.txt", "secret");
    tree.file("other/README.md", "other");
    tree.folder("rule/fixtures");
    if (c.name != "the side folder itself") tree.file("rule/fixtures/valid/z.py", "z");
    tree.link(c.link, c.target);
    const auto shown = [&](std::string text) {
      const std::string root = tree.root().string();
      for (std::size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
        text.replace(at, 6, root);
      return text;
    };
    const auto rule = rule_tree(tree.root(), "rule");
    const auto found = survey_fixture_tree(rule, "fixtures/valid");
    if (c.refusal.empty()) {
      EXPECT_EQ(found, true) << c.name;
    } else {
      ASSERT_FALSE(found) << c.name;
      EXPECT_EQ(found.error().display(), shown(c.refusal)) << c.name;
    }
    auto out = platform::open_folder(tree.folder("out"));
    ASSERT_TRUE(out);
    CopiedFiles record;
    const auto copied = copy_fixture_tree(rule, "fixtures/valid", *out, tree.root() / "out", "valid", record, kTexts);
    ASSERT_FALSE(copied) << c.name;
    EXPECT_EQ(copied.error().display(), shown(c.copy_refusal.empty() ? c.refusal : c.copy_refusal)) << c.name;
    EXPECT_FALSE(fs::exists(tree.root() / "out/leak.py")) << c.name;
    EXPECT_FALSE(fs::exists(tree.root() / "out/other.py")) << c.name;
  }
}

// Whatever the scratch folder held goes, links inside it removed, not followed; a link where
// the scratch folder goes is replaced by a folder.
TEST(FixtureCopy, AScratchFolderIsMadeAfreshWithoutFollowingLinks) {
  test_support::TempTree tree;
  tree.file("keep/b.py", "b");
  tree.file("work/scratch/rule/valid/old/a.py", "a");
  tree.link("work/scratch/rule/valid/old/out", "../../../../../keep");
  tree.link("work/scratch/rule/invalid", "../../../keep");
  const test_support::WorkingFolder in(tree.root() / "work");
  for (const char* side : {"valid", "invalid"}) {
    auto made = fresh_scratch({{{}, "scratch/rule"}}, side);
    ASSERT_TRUE(made) << side << ": " << made.error().display();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(tree.root() / "work/scratch/rule" / side))) << side;
    EXPECT_TRUE(fs::is_empty(tree.root() / "work/scratch/rule" / side)) << side;
  }
  EXPECT_EQ(read(tree.root() / "keep/b.py"), "b");
}

// A scratch folder is one made here, never one that another user put in its place: in the
// checkout of a user who keeps renaming a folder of theirs to where it goes (root's run in a CI
// user's checkout), each of a bounded number of scratch folders made afresh under umask 000 is
// empty, root's and private, or not made at all; once the user stops, one is made.
TEST(FixtureCopy, AScratchFolderIsNeverOneThatAnotherUserPutInItsPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root";
  constexpr uid_t kThird = 12345;
  constexpr int kScratches = 300;
  constexpr int kAttempts = 100000;
  test_support::TempTree tree;
  const fs::path checkout = tree.folder("checkout");
  const fs::path holder = tree.folder("checkout/scratch/rule/default");
  fs::permissions(tree.root(), static_cast<fs::perms>(0755));
  for (const fs::path& level : {checkout, checkout / "scratch", checkout / "scratch/rule", holder}) {
    ASSERT_EQ(::chown(level.c_str(), kThird, kThird), 0) << level;
  }
  const test_support::WorkingFolder in(checkout);
  const mode_t previous_mask = ::umask(0);
  const platform::KeptPlace place{{{}, "scratch/rule/default"}, platform::SearchTrust({checkout}, {})};
  ASSERT_TRUE(fresh_scratch(place, "valid"));
  test_support::FolderPlanter other(holder, "valid", kThird, kAttempts);
  EXPECT_TRUE(other.running());
  int taken = 0;
  for (int scratch = 0; scratch < kScratches; ++scratch) {
    auto made = fresh_scratch(place, "valid");
    if (made && !test_support::made_private_and_empty(made->fd())) ++taken;
  }
  other.stop();
  EXPECT_EQ(taken, 0);
  auto made = fresh_scratch(place, "valid");
  ::umask(previous_mask);
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_TRUE(test_support::made_private_and_empty(made->fd()));
}

}  // namespace
