// Folders opened below another without following links, and files replaced by renaming: a link
// in the way is named by its place, or replaced without its target being written.
#include "platform/io/folder_at.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/read_file.hpp"
#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;
namespace fs = std::filesystem;

// A file that cannot be read yields the text "(unreadable)", so a failed read shows up as a
// mismatch in the comparison.
std::string contents(const fs::path& path) { return platform::read_named_file(path).value_or("(unreadable)"); }

TEST(FolderAt, AFolderBelowIsMadeButALinkOnTheWayIsNamedByItsPlace) {
  TempTree tree;
  tree.folder("base/a");
  tree.folder("elsewhere");
  // The link's target counts from the folder that holds the link: from "base/a" two steps up is
  // the tree's root, so it leads to "elsewhere", outside "base".
  tree.link("base/a/b", "../../elsewhere");
  auto base = platform::open_folder(tree.root() / "base");
  ASSERT_TRUE(base.has_value());

  auto made = platform::open_folder_below(*base, "a/new/deeper", true);
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(made->existed);
  EXPECT_TRUE(fs::is_directory(tree.root() / "base/a/new/deeper"));

  // Had the link been followed, "c" would have been made inside "elsewhere"; the emptiness check
  // below shows that nothing was made past the link.
  auto refused = platform::open_folder_below(*base, "a/b/c", true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(refused.error().opened, 1u);  // "a" opened, "b" is the link
  EXPECT_TRUE(fs::is_empty(tree.root() / "elsewhere"));
}

TEST(FolderAt, ReplacingAFileReplacesALinkAndLeavesItsTarget) {
  TempTree tree;
  const fs::path target = tree.file("target.txt", "secret");
  tree.link("out/catalog.json", "../target.txt");
  auto folder = platform::open_folder(tree.root() / "out");
  ASSERT_TRUE(folder.has_value());

  ASSERT_TRUE(platform::replace_file_at(*folder, "catalog.json", "new text").has_value());
  EXPECT_FALSE(fs::is_symlink(tree.root() / "out/catalog.json"));
  EXPECT_EQ(contents(tree.root() / "out/catalog.json"), "new text");
  EXPECT_EQ(contents(target), "secret");
}

TEST(FolderAt, AReplacementThatFailsLeavesNoFileBehind) {
  TempTree tree;
  // A folder with something in it cannot be replaced by renaming a file over it, which is what
  // makes the replacement below fail.
  tree.folder("out/taken/inside");
  auto folder = platform::open_folder(tree.root() / "out");
  ASSERT_TRUE(folder.has_value());

  EXPECT_FALSE(platform::replace_file_at(*folder, "taken", "text").has_value());
  std::size_t entries = 0;
  // The iterator lists hidden names too, so a leftover temporary file of any name would raise the
  // count to 2; the one entry expected is "taken" itself.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tree.root() / "out")) ++entries;
  EXPECT_EQ(entries, 1u);
  EXPECT_TRUE(fs::is_directory(tree.root() / "out/taken/inside"));
}

}  // namespace
