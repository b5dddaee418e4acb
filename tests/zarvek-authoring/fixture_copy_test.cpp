// Fixture trees copied for the authoring commands: links that stay in the rule's folder are
// copied as their targets, others and loops are refused before anything is copied; scratch
// folders are removed only below their scratch root.
#include "zarvek-authoring/fixture_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using zarvek_authoring::check_fixture_links;
using zarvek_authoring::copy_fixture_tree;
using zarvek_authoring::CopyTexts;
using zarvek_authoring::remove_scratch;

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
  ASSERT_TRUE(copy_fixture_tree(rule / "fixtures/valid", tree.root() / "out", "valid", &copied, kTexts));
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

TEST(FixtureCopy, ScratchFoldersAreRemovedOnlyBelowTheirRoot) {
  test_support::TempTree tree;
  tree.file("scratch/rule/mode/valid/a.py", "a");
  tree.file("keep/b.py", "b");
  tree.link("scratch/link", "../keep");
  const fs::path root = tree.root() / "scratch";
  EXPECT_FALSE(remove_scratch(root, root / ".." / "keep"));
  EXPECT_FALSE(remove_scratch(root, root));
  EXPECT_TRUE(fs::exists(tree.root() / "keep/b.py"));
  EXPECT_TRUE(remove_scratch(root, root / "link"));  // the link goes, not what it points to
  EXPECT_TRUE(fs::exists(tree.root() / "keep/b.py"));
  EXPECT_TRUE(remove_scratch(root, root / "rule" / "mode"));
  EXPECT_FALSE(fs::exists(root / "rule" / "mode"));
  EXPECT_TRUE(remove_scratch(root, root / "rule" / "missing"));
}

}  // namespace
