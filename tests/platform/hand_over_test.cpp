// Handing what root made to the owner of another user's folder: the whole tree below a folder,
// innermost first, at any depth, links as themselves, and never what is not root's or a file
// that other names link to; with the group's access where the group shares the tree.
#include "platform/io/hand_over.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/folder_at.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempTree;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1001;
constexpr uid_t kThird = 12345;

std::pair<uid_t, gid_t> owner_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_gid};
}

// A folder of the user's, "theirs", and one of root's, "roots", made in `tree` and opened; a
// descriptor that is not valid when either failed.
std::pair<platform::FileDescriptor, platform::FileDescriptor> open_theirs_and_roots(TempTree& tree) {
  const fs::path theirs = tree.folder("theirs");
  if (::chown(theirs.c_str(), kUser, kGroup) != 0) return {};
  auto their_folder = platform::open_folder(theirs);
  auto root_folder = platform::open_folder(tree.folder("roots"));
  if (!their_folder || !root_folder) return {};
  return {std::move(*their_folder), std::move(*root_folder)};
}

TEST(HandOver, TheHeirIsTheOwnerOfAnotherUsersFolderOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const auto [their_folder, root_folder] = open_theirs_and_roots(tree);
  ASSERT_TRUE(their_folder.valid() && root_folder.valid());
  const auto heir = platform::heir_of(their_folder.get());
  ASSERT_TRUE(heir);
  EXPECT_EQ(heir->owner, kUser);
  EXPECT_EQ(heir->group, kGroup);
  EXPECT_FALSE(platform::heir_of(root_folder.get()));
}

// The heir reads a file by the bits of the class they fall in: owner, the heir's group, others;
// with no heir, whatever this process reads is its own to use.
TEST(HandOver, TheHeirReadsAFileByTheBitsOfTheirClass) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const auto [their_folder, root_folder] = open_theirs_and_roots(tree);
  ASSERT_TRUE(their_folder.valid() && root_folder.valid());
  struct Case {
    const char* name;
    platform::Ownership file;
    bool reads;
  };
  const Case cases[] = {
      {"the heir's own, readable by them", {kUser, kThird, S_IFREG | 0400}, true},
      {"the heir's own, readable by others only", {kUser, kThird, S_IFREG | 0044}, false},
      {"the heir's group's, readable by the group", {0, kGroup, S_IFREG | 0640}, true},
      {"the heir's group's, readable by others only", {0, kGroup, S_IFREG | 0604}, false},
      {"root's, readable by root alone", {0, 0, S_IFREG | 0640}, false},
      {"root's, readable by everybody", {0, 0, S_IFREG | 0644}, true},
      {"a third user's, readable by everybody", {kThird, kThird, S_IFREG | 0666}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::heir_may_read(their_folder.get(), c.file), c.reads) << c.name;
    EXPECT_TRUE(platform::heir_may_read(root_folder.get(), c.file)) << c.name;
  }
}

TEST(HandOver, ATreeGoesToTheHeirButNotWhatIsAnothersOrLinkedFromElsewhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const fs::path outside = tree.file("outside/secret", "root's");
  tree.file("scratch/a.py", "a");
  tree.file("scratch/deep/er/b.py", "b");
  tree.link("scratch/deep/link", "../../outside/secret");
  const fs::path third = tree.file("scratch/deep/third.py", "c");
  ASSERT_EQ(::chown(third.c_str(), kThird, kThird), 0);
  ASSERT_EQ(::link(outside.c_str(), (tree.root() / "scratch/deep/hard").c_str()), 0);
  auto scratch = platform::open_folder(tree.root() / "scratch");
  ASSERT_TRUE(scratch);
  platform::hand_over_tree(*scratch, platform::Heir{kUser, kGroup});
  for (const char* given :
       {"scratch", "scratch/a.py", "scratch/deep", "scratch/deep/er", "scratch/deep/er/b.py", "scratch/deep/link"}) {
    EXPECT_EQ(owner_of(tree.root() / given), std::make_pair(kUser, kGroup)) << given;
  }
  EXPECT_EQ(owner_of(third).first, kThird);
  EXPECT_EQ(owner_of(outside).first, 0u);
}

// The walk reads a folder a buffer at a time and goes on in it after each folder it went down
// into: in a folder of many entries with folders spread among them, every entry is given. Below
// the levels it holds open it comes back up through "..": a chain of folders three times deeper,
// and a wide folder there, are given whole, with no more descriptors than the levels it holds
// and a few.
TEST(HandOver, EveryEntryIsGivenAtAnyDepthWithABoundedNumberOfDescriptors) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  struct Case {
    const char* name;
    std::vector<std::string> made;  // files below the handed folder, their folders made with them
    std::vector<std::string> given;
  };
  const auto spread = [](Case& into, const std::string& at, int count, int every) {
    for (int i = 0; i < count; ++i) {
      const std::string name = at + "file-with-a-name-long-enough-to-fill-buffers-" + std::to_string(i);
      if (i % every == 1) {
        into.made.push_back(name + "/inner/a");
        into.given.insert(into.given.end(), {name, name + "/inner", name + "/inner/a"});
      } else {
        into.made.push_back(name);
        into.given.push_back(name);
      }
    }
  };
  Case wide{"a wide folder", {}, {}};
  spread(wide, "", 600, 30);
  Case deep{"a chain three times deeper than the levels held, and a wide folder at its end", {}, {}};
  std::string chain;
  for (std::size_t depth = 1; depth <= 3 * platform::kHandOverHeldLevels; ++depth) {
    chain += depth == 1 ? "d" : "/d";
    // each folder holds a file, given before the walk goes back up from it
    deep.made.push_back(chain + "/f");
    deep.given.insert(deep.given.end(), {chain, chain + "/f"});
  }
  spread(deep, chain + "/", 60, 3);
  for (const Case& c : {wide, deep}) {
    TempTree tree;
    for (const std::string& file : c.made) tree.file("handed/" + file, "x");
    auto handed = platform::open_folder(tree.root() / "handed");
    ASSERT_TRUE(handed) << c.name;
    const pid_t walker = ::fork();
    if (walker == 0) {
      const rlimit few{platform::kHandOverHeldLevels + 16, platform::kHandOverHeldLevels + 16};
      if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(1);
      platform::hand_over_tree(*handed, platform::Heir{kUser, kGroup});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(walker, &status, 0), walker) << c.name;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    EXPECT_EQ(owner_of(tree.root() / "handed"), std::make_pair(kUser, kGroup)) << c.name;
    std::size_t wrong = 0;
    for (const std::string& given : c.given) {
      if (owner_of(tree.root() / "handed" / given) != std::make_pair(kUser, kGroup) && ++wrong <= 5) {
        ADD_FAILURE() << c.name << ": " << given << " is not the heir's";
      }
    }
    EXPECT_EQ(wrong, 0u) << c.name;
  }
}

// Where the heir's group shares the tree, what is given takes the group's access whatever the
// umask that made it: a folder 2770, a file its group's reading and never its writing, no set-id
// bit, nobody else's writing. A link, a file of another user and a file of two names keep theirs.
TEST(HandOver, WhereTheGroupSharesTheTreeWhatIsGivenTakesTheGroupsAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  struct Entry {
    const char* path;
    bool folder;
    mode_t made;
    mode_t given;
  };
  const Entry entries[] = {
      {"handed/open", true, 0755, 02770},
      {"handed/open/private", true, 0700, 02770},
      {"handed/open/private/mine", false, 0600, 0640},
      {"handed/open/everyones", false, 0666, 0644},
      {"handed/open/program", false, 04755, 0755},
      {"handed/third", false, 0600, 0600},
      {"handed/two-names", false, 0600, 0600},
  };
  for (const Entry& entry : entries) {
    const fs::path path = entry.folder ? tree.folder(entry.path) : tree.file(entry.path, "x");
    ASSERT_EQ(::chmod(path.c_str(), entry.made), 0) << entry.path;
  }
  ASSERT_EQ(::chown((tree.root() / "handed/third").c_str(), kThird, kThird), 0);
  ASSERT_EQ(::link((tree.root() / "handed/two-names").c_str(), (tree.root() / "second-name").c_str()), 0);
  tree.link("handed/open/link", "private/mine");
  ASSERT_EQ(::chmod((tree.root() / "handed").c_str(), 0700), 0);
  auto handed = platform::open_folder(tree.root() / "handed");
  ASSERT_TRUE(handed);
  platform::hand_over_tree(*handed, platform::Heir{kUser, kGroup, true});
  const auto mode_of = [&](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat((tree.root() / path).c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode_of("handed"), 02770u);
  for (const Entry& entry : entries) EXPECT_EQ(mode_of(entry.path), entry.given) << entry.path;
  EXPECT_EQ(owner_of(tree.root() / "handed/open/link"), std::make_pair(kUser, kGroup));
  EXPECT_EQ(owner_of(tree.root() / "handed/third").first, kThird);
  EXPECT_EQ(owner_of(tree.root() / "handed/two-names").first, 0u);
}

}  // namespace
