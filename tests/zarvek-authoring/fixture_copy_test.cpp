// Fixture trees copied for the authoring commands: links that stay in the rule's folder are
// copied as their targets, others and loops are refused before anything is copied; scratch
// folders are made afresh without following a link.
#include "zarvek-authoring/fixture_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/io/folder_at.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using zarvek_authoring::check_fixture_links;
using zarvek_authoring::copy_fixture_tree;
using zarvek_authoring::CopyTexts;
using zarvek_authoring::fresh_scratch;

constexpr CopyTexts kTexts{"cannot read `{}`", "cannot create `{}`", "cannot copy `{}`"};

std::string read(const fs::path& path) {
  std::ostringstream out;
  out << std::ifstream(path).rdbuf();
  return out.str();
}

TEST(FixtureCopy, LinksInsideTheRuleAreCopiedAsTheirTargets) {
  test_support::TempTree tree;
  tree.file("rule/README.md", "readme");
  tree.file("rule/fixtures/valid/a.py", "a");
  tree.file("rule/fixtures/valid/sub/b.py", "b");
  tree.link("rule/fixtures/valid/readme.md", "../../README.md");
  tree.link("rule/fixtures/valid/again", "sub");
  const fs::path rule = tree.root() / "rule";
  ASSERT_TRUE(check_fixture_links(rule, rule / "fixtures/valid"));
  std::vector<std::string> copied;
  auto out = platform::open_folder(tree.folder("out"));
  ASSERT_TRUE(out);
  ASSERT_TRUE(copy_fixture_tree(rule / "fixtures/valid", *out, tree.root() / "out", "valid", &copied, kTexts));
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"valid/a.py", "valid/again/b.py", "valid/readme.md", "valid/sub/b.py"}));
  EXPECT_EQ(read(tree.root() / "out/readme.md"), "readme");
  EXPECT_FALSE(fs::is_symlink(tree.root() / "out/readme.md"));
}

TEST(FixtureCopy, LinksThatLeaveTheRuleOrLoopAreRefused) {
  const struct {
    std::string name;
    std::string link;
    std::string target;
    std::string message_part;
  } cases[] = {
      {"a file outside", "rule/fixtures/valid/leak.py", "../../../secret.txt", "links outside the folder of its rule"},
      {"an absolute path", "rule/fixtures/valid/etc", "/etc", "links outside the folder of its rule"},
      {"a folder outside", "rule/fixtures/valid/up", "../../..", "links outside the folder of its rule"},
      {"a loop", "rule/fixtures/valid/loop", ".", "links to a folder that holds it"},
      {"nowhere", "rule/fixtures/valid/gone", "missing.py", "is a link that leads nowhere"},
  };
  for (const auto& c : cases) {
    test_support::TempTree tree;
    tree.file("secret.txt", "secret");
    tree.file("rule/fixtures/valid/a.py", "a");
    tree.link(c.link, c.target);
    const fs::path rule = tree.root() / "rule";
    auto checked = check_fixture_links(rule, rule / "fixtures/valid");
    ASSERT_FALSE(checked) << c.name;
    EXPECT_NE(checked.error().display().find(c.message_part), std::string::npos) << checked.error().display();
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
    auto made = fresh_scratch({{}, "scratch/rule"}, side);
    ASSERT_TRUE(made) << side << ": " << made.error().display();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(tree.root() / "work/scratch/rule" / side))) << side;
    EXPECT_TRUE(fs::is_empty(tree.root() / "work/scratch/rule" / side)) << side;
  }
  EXPECT_EQ(read(tree.root() / "keep/b.py"), "b");
}

}  // namespace
