// The folders that writes go to: the aimed-at folder reached through the links of its own path,
// a link at any component below it refused and named, and trees removed without following the
// links they hold.
#include "platform/io/write_place.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/read_file.hpp"
#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;
namespace fs = std::filesystem;

TEST(WritePlace, ALinkAtAnyComponentBelowTheAimedAtFolderIsRefusedAndNamed) {
  for (const std::string link : {"a", "a/b", "a/b/c"}) {
    TempTree tree;
    tree.folder("out/a/b/c");
    tree.folder("elsewhere");
    fs::remove_all(tree.root() / "out" / link);
    tree.link("out/" + link, (tree.root() / "elsewhere").string());
    for (const bool create : {false, true}) {
      auto opened = platform::open_place({tree.root() / "out", "a/b/c/d"}, create);
      ASSERT_FALSE(opened) << link;
      EXPECT_TRUE(opened.error().is_link()) << link << ": " << opened.error().code.message();
      EXPECT_EQ(opened.error().at, tree.root() / "out" / link);
    }
    EXPECT_TRUE(fs::is_empty(tree.root() / "elsewhere")) << link;
  }
}

TEST(WritePlace, TheAimedAtFolderIsReachedAsItsPathSaysAndMadeWithWhatIsBelow) {
  TempTree tree;
  tree.folder("real");
  tree.link("named", "real");
  auto opened = platform::open_place({tree.root() / "named/new/deeper", "below/it"}, true);
  ASSERT_TRUE(opened) << opened.error().code.message();
  EXPECT_FALSE(opened->existed);
  EXPECT_TRUE(fs::is_directory(tree.root() / "real/new/deeper/below/it"));

  auto again = platform::open_place({tree.root() / "named/new/deeper", "below/it"}, true);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->existed);

  auto missing = platform::open_place({tree.root() / "nothing", "x"}, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.error().at, tree.root() / "nothing");
  EXPECT_FALSE(fs::exists(tree.root() / "nothing"));

  tree.file("plain", "text");
  auto not_folder = platform::open_place({tree.root() / "plain", ""}, true);
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().code, std::errc::not_a_directory);
}

TEST(WritePlace, ATreeIsRemovedWithoutFollowingTheLinksItHolds) {
  TempTree tree;
  tree.file("keep/file", "kept");
  tree.file("scratch/old/deep/a.py", "a");
  tree.link("scratch/old/deep/folder-link", "../../../keep");
  tree.link("scratch/old/file-link", "../../keep/file");
  tree.link("scratch/linked", "../keep");
  auto scratch = platform::open_folder(tree.root() / "scratch");
  ASSERT_TRUE(scratch);

  ASSERT_TRUE(platform::remove_tree_at(*scratch, "old"));
  ASSERT_TRUE(platform::remove_tree_at(*scratch, "linked"));
  ASSERT_TRUE(platform::remove_tree_at(*scratch, "missing"));
  EXPECT_TRUE(fs::is_empty(tree.root() / "scratch"));
  EXPECT_EQ(platform::read_named_file(tree.root() / "keep/file").value_or(""), "kept");
}

TEST(WritePlace, ANewFileGetsExactlyTheModeAsked) {
  TempTree tree;
  auto folder = platform::open_folder(tree.folder("out"));
  ASSERT_TRUE(folder);
  const auto mode = fs::perms::owner_all | fs::perms::group_read;
  ASSERT_TRUE(platform::write_new_file_at(*folder, "script.sh", "echo\n", mode));
  EXPECT_EQ(fs::status(tree.root() / "out/script.sh").permissions(), mode);
  EXPECT_EQ(platform::permissions_at(*folder, "script.sh"), mode);
  ASSERT_TRUE(platform::replace_file_at(*folder, "script.sh", "echo again\n", fs::perms::owner_read));
  EXPECT_EQ(fs::status(tree.root() / "out/script.sh").permissions(), fs::perms::owner_read);
  tree.link("out/link", "script.sh");
  EXPECT_EQ(platform::permissions_at(*folder, "link"), std::nullopt);
}

}  // namespace
