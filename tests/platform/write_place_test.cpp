// The folders that writes go to: the aimed-at folder reached through the links of its own path,
// a link at any component below it refused and named, and trees removed without following the
// links they hold; the folders the program keeps for itself, judged at every level, private
// whatever the umask (but the group's in a folder shared with its group); what root makes in
// another user's folder, theirs at once; a folder that refuses the runner, named with whose it
// is; the files written there: the mode asked, and what a replacing file keeps of the file it
// replaces.
#include "platform/io/write_place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/io/search_trust.hpp"
#include "platform/read_file.hpp"
#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"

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

TEST(WritePlace, ANewFileGetsExactlyTheModeAskedWithoutItsSetIdBits) {
  TempTree tree;
  auto folder = platform::open_folder(tree.folder("out"));
  ASSERT_TRUE(folder);
  const auto mode = fs::perms::owner_all | fs::perms::group_read;
  ASSERT_TRUE(platform::write_new_file_at(*folder, "script.sh", "echo\n", mode));
  EXPECT_EQ(fs::status(tree.root() / "out/script.sh").permissions(), mode);
  EXPECT_EQ(platform::attributes_at(*folder, "script.sh")->mode, mode);
  ASSERT_TRUE(platform::write_new_file_at(*folder, "set-id", "x", mode | fs::perms::set_uid | fs::perms::set_gid));
  EXPECT_EQ(fs::status(tree.root() / "out/set-id").permissions(), mode);
  tree.link("out/link", "script.sh");
  EXPECT_EQ(platform::attributes_at(*folder, "link"), std::nullopt);
}

struct Stat {
  fs::perms mode;
  uid_t owner;
  gid_t group;
};

Stat stat_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {static_cast<fs::perms>(info.st_mode) & fs::perms::mask, info.st_uid, info.st_gid};
}

fs::perms default_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0666 & ~mask);
}

// A replacing file is made as a new file of its folder is (given to the folder's owner when root
// writes in a folder of another user), keeping only the permission bits and the group of the
// file it replaces, and only when that is the new file's owner's own under one name: never its
// set-id bits, nothing of a link's target, nothing of a file linked in under a second name, nor
// of another user's file.
TEST(WritePlace, AReplacedFileKeepsOnlyItsOwnersModeAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kUser = 1000;
  constexpr gid_t kGroup = 1000;
  constexpr uid_t kOther = 1003;
  constexpr gid_t kOtherGroup = 1001;
  enum class Old { None, Here, Linked, SecondName };
  struct Case {
    const char* name;
    uid_t folder_owner;  // gid alike
    Old old = Old::None;
    uid_t old_owner = kUser;
    fs::perms old_mode = fs::perms::none;
    std::optional<fs::perms> asked = std::nullopt;
    Stat expected{};
  };
  const fs::perms rw_r = static_cast<fs::perms>(0640);
  const fs::perms rw_r_r = static_cast<fs::perms>(0604);
  const fs::perms all_rw = static_cast<fs::perms>(0666);
  const Case cases[] = {
      {"the owner's file", kUser, Old::Here, kUser, rw_r, std::nullopt, {rw_r, kUser, kOtherGroup}},
      {"a mode other than the default", kUser, Old::Here, kUser, rw_r_r, std::nullopt, {rw_r_r, kUser, kOtherGroup}},
      {"set-id bits",
       kUser,
       Old::Here,
       kUser,
       static_cast<fs::perms>(06755),
       std::nullopt,
       {static_cast<fs::perms>(0755), kUser, kOtherGroup}},
      {"a mode asked", kUser, Old::Here, kUser, rw_r, fs::perms::owner_read, {fs::perms::owner_read, kUser, kGroup}},
      {"no file there", kUser, Old::None, kUser, rw_r, std::nullopt, {default_mode(), kUser, kGroup}},
      {"a link there", kUser, Old::Linked, kUser, rw_r, std::nullopt, {default_mode(), kUser, kGroup}},
      {"another user's file", kUser, Old::Here, kOther, all_rw, std::nullopt, {default_mode(), kUser, kGroup}},
      {"another user's file under a second name",
       kUser,
       Old::SecondName,
       kOther,
       all_rw,
       std::nullopt,
       {default_mode(), kUser, kGroup}},
      {"the owner's file under a second name",
       kUser,
       Old::SecondName,
       kUser,
       rw_r,
       std::nullopt,
       {default_mode(), kUser, kGroup}},
      {"a user's file in a folder of root's", 0, Old::Here, kUser, rw_r, std::nullopt, {default_mode(), 0, 0}},
      {"root's file in a folder of root's", 0, Old::Here, 0, rw_r, std::nullopt, {rw_r, 0, kOtherGroup}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    const fs::path out = tree.folder("out");
    ASSERT_EQ(::chown(out.c_str(), c.folder_owner, c.folder_owner), 0) << c.name;
    auto folder = platform::open_folder(out);
    ASSERT_TRUE(folder) << c.name;
    const fs::path elsewhere = tree.root() / "target";
    if (c.old != Old::None) {
      const fs::path old = tree.file(c.old == Old::Here ? "out/file" : "target", "old");
      ASSERT_EQ(::chown(old.c_str(), c.old_owner, kOtherGroup), 0) << c.name;
      fs::permissions(old, c.old_mode);
      if (c.old == Old::Linked) tree.link("out/file", "../target");
      if (c.old == Old::SecondName) fs::create_hard_link(old, out / "file");
    }
    ASSERT_TRUE(platform::replace_file_at(*folder, "file", "new", c.asked)) << c.name;
    const Stat got = stat_of(out / "file");
    EXPECT_EQ(got.mode, c.expected.mode) << c.name;
    EXPECT_EQ(got.owner, c.expected.owner) << c.name;
    EXPECT_EQ(got.group, c.expected.group) << c.name;
    EXPECT_EQ(platform::read_named_file(out / "file").value_or(""), "new") << c.name;
    if (c.old == Old::Linked || c.old == Old::SecondName) {
      const Stat left = stat_of(elsewhere);
      EXPECT_EQ(left.owner, c.old_owner) << c.name;
      EXPECT_EQ(left.mode, c.old_mode) << c.name;
      EXPECT_EQ(platform::read_named_file(elsewhere).value_or(""), "old") << c.name;
    }
  }
}

// A user who replaces another user's file in a folder they may write to makes a file of their
// own, with the mode of a new file: nothing of the other's.
TEST(WritePlace, AUserReplacesAnotherUsersFileByANewFileOfTheirOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "the file of another user needs root to set up";
  TempTree tree;
  const fs::path out = tree.folder("out");
  fs::permissions(tree.root(), fs::perms::all);
  fs::permissions(out, fs::perms::all);
  const fs::path file = tree.file("out/file", "root's");
  fs::permissions(file, static_cast<fs::perms>(0604));
  const auto replaced = test_support::run_unprivileged([&] {
    auto folder = platform::open_folder(out);
    if (!folder) return std::string("no folder");
    auto written = platform::replace_file_at(*folder, "file", "nobody's");
    return written ? std::string("replaced") : written.error().message();
  });
  EXPECT_EQ(replaced, "replaced");
  const Stat got = stat_of(file);
  EXPECT_EQ(got.owner, test_support::kNobody);
  EXPECT_EQ(got.mode, default_mode());
}

// Sets the umask for the time of a test body.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// Every level of a kept place is judged, wherever it lies: a level of a third user, or one that
// every user may write to, is passed over and named, with the warning once; nothing is made
// below it.
TEST(WritePlace, EachLevelOfAKeptPlaceIsJudged) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to other users needs root";
  const std::string levels[] = {"a", "a/b", "a/b/c"};
  struct Case {
    const char* name;
    platform::PassedOver reason;
    const char* warning;  // after the level's path
  };
  const Case cases[] = {
      {"a third user's", platform::PassedOver::Owner,
       " belongs to uid 12345, not to you or to root, so it is passed over"},
      {"writable by every user", platform::PassedOver::Writable, " is writable by every user, so it is passed over"},
  };
  for (const Case& c : cases) {
    for (const std::string& level : levels) {
      const std::string name = fmt::format("{} {}", c.name, level);
      TempTree tree;
      tree.folder("root/a/b/c");
      const fs::path at = tree.root() / "root" / level;
      if (c.reason == platform::PassedOver::Owner) {
        ASSERT_EQ(::chown(at.c_str(), 12345, 12345), 0) << name;
      } else {
        fs::permissions(at, fs::perms::all);
      }
      std::vector<std::string> warnings;
      const platform::SearchTrust trust({tree.root() / "root"},
                                        [&](std::string_view message) { warnings.emplace_back(message); });
      for (const bool create : {true, false}) {
        auto opened = platform::open_kept_place({{tree.root() / "root", "a/b/c/d"}, trust}, create);
        ASSERT_FALSE(opened) << name;
        EXPECT_EQ(opened.error().passed_over, c.reason) << name;
        EXPECT_EQ(opened.error().at, at) << name;
      }
      EXPECT_EQ(warnings, std::vector<std::string>{fmt::format("`{}`{}", at.string(), c.warning)}) << name;
      EXPECT_FALSE(fs::exists(tree.root() / "root/a/b/c/d")) << name;
    }
  }
}

// Whatever the umask, the folders a kept place makes are private (or readable, where another
// tool reads them), and its files get no write bit for the group or others, not even one asked
// or kept from the file replaced. The folders of the project on its way are made as the umask
// says, but never writable by every user.
TEST(WritePlace, AKeptPlaceMakesPrivateFoldersAndFilesWhateverTheUmask) {
  const Umask open_to_all(0);
  TempTree tree;
  for (const mode_t mode : {platform::kPrivateFolderMode, platform::kReadableFolderMode}) {
    const std::string below = mode == platform::kPrivateFolderMode ? "private/inner" : "readable/inner";
    auto opened = platform::open_kept_place({{tree.root(), below}, {}, mode}, true);
    ASSERT_TRUE(opened) << below;
    EXPECT_FALSE(opened->existed);
    EXPECT_EQ(stat_of(tree.root() / below).mode, static_cast<fs::perms>(mode)) << below;
    EXPECT_EQ(stat_of((tree.root() / below).parent_path()).mode, static_cast<fs::perms>(mode)) << below;
  }
  auto cache = platform::open_kept_place({{tree.root() / "made/cache", {}}, {}}, true);
  ASSERT_TRUE(cache);
  EXPECT_EQ(stat_of(tree.root() / "made/cache").mode, static_cast<fs::perms>(0700));
  EXPECT_EQ(stat_of(tree.root() / "made").mode, static_cast<fs::perms>(0777));
  // a folder of the project on the way is made as the umask says, but never writable by all
  auto below_project =
      platform::open_kept_place({{tree.root(), "project/inner/cache"}, {}, platform::kPrivateFolderMode, 2}, true);
  ASSERT_TRUE(below_project);
  EXPECT_EQ(stat_of(tree.root() / "project").mode, static_cast<fs::perms>(0775));
  EXPECT_EQ(stat_of(tree.root() / "project/inner").mode, static_cast<fs::perms>(0775));
  EXPECT_EQ(stat_of(tree.root() / "project/inner/cache").mode, static_cast<fs::perms>(0700));

  auto folder = platform::open_folder(tree.root() / "private/inner");
  ASSERT_TRUE(folder);
  const auto rwx = fs::perms::all;
  ASSERT_TRUE(platform::write_new_kept_file_at(*folder, "new", "x"));
  ASSERT_TRUE(platform::write_new_kept_file_at(*folder, "asked", "x", rwx));
  ASSERT_TRUE(platform::write_new_file_at(*folder, "old", "x", rwx));
  ASSERT_TRUE(platform::replace_kept_file_at(*folder, "old", "y"));
  EXPECT_EQ(stat_of(tree.root() / "private/inner/new").mode, static_cast<fs::perms>(0644));
  EXPECT_EQ(stat_of(tree.root() / "private/inner/asked").mode, static_cast<fs::perms>(0755));
  EXPECT_EQ(stat_of(tree.root() / "private/inner/old").mode, static_cast<fs::perms>(0755));
}

// Run as root, what a kept place makes in a folder of another user is theirs, with the group of
// the folder that holds it; in root's own folder it stays root's. A file that replaces one of a
// third user is the folder's owner's too.
TEST(WritePlace, WhatRootMakesInAnotherUsersFolderIsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to other users needs root";
  TempTree tree;
  const fs::path theirs = tree.folder("theirs");
  ASSERT_EQ(::chown(theirs.c_str(), 1000, 1001), 0);
  tree.folder("mine");
  for (const auto& [folder, owner, group] : {std::tuple{"theirs", 1000u, 1001u}, std::tuple{"mine", 0u, 0u}}) {
    const platform::SearchTrust trust({tree.root() / folder}, {});
    auto opened = platform::open_kept_place({{tree.root() / folder, ".zarvek/cache"}, trust}, true);
    ASSERT_TRUE(opened) << folder;
    ASSERT_TRUE(platform::write_new_kept_file_at(opened->fd, "new", "x")) << folder;
    for (const char* made : {".zarvek", ".zarvek/cache", ".zarvek/cache/new"}) {
      const Stat got = stat_of(tree.root() / folder / made);
      EXPECT_EQ(got.owner, owner) << folder << "/" << made;
      EXPECT_EQ(got.group, group) << folder << "/" << made;
    }
  }
  const fs::path kept = tree.file("theirs/.zarvek/cache/kept", "old");
  ASSERT_EQ(::chown(kept.c_str(), 1002, 1002), 0);
  auto cache = platform::open_folder(tree.root() / "theirs/.zarvek/cache");
  ASSERT_TRUE(cache);
  ASSERT_TRUE(platform::replace_kept_file_at(*cache, "kept", "new"));
  EXPECT_EQ(stat_of(kept).owner, 1000u);
  EXPECT_EQ(stat_of(kept).group, 1001u);
}

// Whatever makes it, a folder or file that root makes in a folder of another user is theirs, with
// that folder's group, as soon as the call that made it returns, before anything is put in it:
// no ending of the program can leave it root's. In root's own folder it stays root's.
TEST(WritePlace, WhatRootMakesInAnotherUsersFolderIsTheirsAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving folders to other users needs root";
  struct Case {
    const char* name;
    std::function<bool(const fs::path& folder)> make;
    std::vector<const char*> made;
  };
  const auto in = [](const fs::path& folder, const auto& make) {
    auto opened = platform::open_folder(folder);
    return opened && make(*opened);
  };
  const Case cases[] = {
      {"the folders of an export",
       [](const fs::path& folder) {
         return platform::open_place({folder / "site", "a/b"}, true).has_value();
       },
       {"site", "site/a", "site/a/b"}},
      {"the folders of a kept place",
       [](const fs::path& folder) {
         return platform::open_kept_place({{folder, ".zarvek/cache"}, platform::SearchTrust({folder}, {})}, true)
             .has_value();
       },
       {".zarvek", ".zarvek/cache"}},
      {"a folder made afresh",
       [&](const fs::path& folder) {
         return in(folder, [](const auto& fd) { return platform::make_folder_at(fd, "scratch", 0700).has_value(); });
       },
       {"scratch"}},
      {"the folders made below an open one",
       [&](const fs::path& folder) {
         return in(folder,
                   [](const auto& fd) { return platform::open_folder_below(fd, "x/y", true, 0700).has_value(); });
       },
       {"x", "x/y"}},
      {"a new file",
       [&](const fs::path& folder) {
         return in(folder, [](const auto& fd) { return platform::write_new_file_at(fd, "new", "x").has_value(); });
       },
       {"new"}},
      {"a file that replaces none",
       [&](const fs::path& folder) {
         return in(folder, [](const auto& fd) { return platform::replace_file_at(fd, "fresh", "x").has_value(); });
       },
       {"fresh"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    const fs::path theirs = tree.folder("theirs");
    ASSERT_EQ(::chown(theirs.c_str(), 1000, 1001), 0);
    const fs::path mine = tree.folder("mine");
    for (const auto& [folder, owner, group] : {std::tuple{theirs, 1000u, 1001u}, std::tuple{mine, 0u, 0u}}) {
      ASSERT_TRUE(c.make(folder)) << c.name;
      for (const char* made : c.made) {
        const Stat got = stat_of(folder / made);
        EXPECT_EQ(got.owner, owner) << c.name << ": " << folder.filename() << "/" << made;
        EXPECT_EQ(got.group, group) << c.name << ": " << folder.filename() << "/" << made;
      }
    }
  }
}

// A folder made in a folder shared with its group (set-group-id and writable by the group) has
// that folder's group and the access it gives its group, whatever the umask, and the files kept
// there are readable by the group, never writable by it; anywhere else a kept folder is private.
TEST(WritePlace, WhatIsMadeInAFolderSharedWithItsGroupIsTheGroups) {
  struct Case {
    const char* name;
    mode_t holder;
    mode_t umask;
    mode_t project;  // of a folder of the project made there, on the way to a kept one
    mode_t folder;   // of a kept folder made in that folder
    mode_t made;     // of a kept file written in the kept folder
    mode_t kept;     // of a kept file that replaces one of 0600 there
  };
  const Case cases[] = {
      {"shared, with a closed umask", 02770, 077, 02770, 02770, 0640, 0640},
      {"shared, with the usual umask", 02775, 002, 02775, 02770, 0644, 0640},
      {"set-group-id, but only its owner may write to it", 02755, 077, 02700, 02700, 0600, 0600},
      {"writable by the group without set-group-id", 0775, 077, 0700, 0700, 0600, 0600},
  };
  for (const Case& c : cases) {
    TempTree tree;
    const fs::path holder = tree.folder("holder");
    ASSERT_EQ(::chmod(holder.c_str(), c.holder), 0) << c.name;
    const Umask mask(c.umask);
    auto opened = platform::open_kept_place({{holder, "project/kept"}, {}, platform::kPrivateFolderMode, 1}, true);
    ASSERT_TRUE(opened) << c.name;
    ASSERT_TRUE(platform::write_new_kept_file_at(opened->fd, "new", "x")) << c.name;
    ASSERT_TRUE(platform::write_new_file_at(opened->fd, "old", "x", static_cast<fs::perms>(0600))) << c.name;
    ASSERT_TRUE(platform::replace_kept_file_at(opened->fd, "old", "y")) << c.name;
    EXPECT_EQ(stat_of(holder / "project").mode, static_cast<fs::perms>(c.project)) << c.name;
    EXPECT_EQ(stat_of(holder / "project/kept").mode, static_cast<fs::perms>(c.folder)) << c.name;
    EXPECT_EQ(stat_of(holder / "project/kept").group, ::getegid()) << c.name;
    EXPECT_EQ(stat_of(holder / "project/kept/new").mode, static_cast<fs::perms>(c.made)) << c.name;
    EXPECT_EQ(stat_of(holder / "project/kept/old").mode, static_cast<fs::perms>(c.kept)) << c.name;
  }
}

// A folder on the way that is there but refuses the runner is named, with its owner and mode:
// the folder that could not be entered, or the one that nothing could be made in.
TEST(WritePlace, AFolderThatRefusesTheRunnerIsNamedWithWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder that refuses the runner needs another user";
  TempTree tree;
  fs::permissions(tree.root(), fs::perms::all);
  const fs::path top = tree.folder("top");
  fs::permissions(top, static_cast<fs::perms>(0755));
  ASSERT_EQ(::chmod(tree.folder("top/closed").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(tree.folder("top/read-only").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::function<std::expected<platform::OpenedFolder, platform::PlaceError>()> open;
    fs::path at;
    bool entering;
  };
  const Case cases[] = {
      {"a level that cannot be entered",
       [&] {
         return platform::open_kept_place({{top, "closed/inner"}, {}}, true);
       },
       top / "closed", true},
      {"a level that nothing can be made in",
       [&] {
         return platform::open_kept_place({{top, "read-only/inner"}, {}}, true);
       },
       top / "read-only", false},
      {"a folder below an export's that cannot be entered",
       [&] {
         return platform::open_place({top, "closed/inner"}, false);
       },
       top / "closed", true},
      {"an aimed-at folder that cannot be entered",
       [&] {
         return platform::open_place({top / "closed", {}}, false);
       },
       top / "closed", true},
      {"an aimed-at folder that cannot be made",
       [&] {
         return platform::open_place({top / "new/er", {}}, true);
       },
       top, false},
  };
  for (const Case& c : cases) {
    const auto seen = test_support::run_unprivileged([&] {
      const auto opened = c.open();
      if (opened) return std::string("opened");
      const platform::PlaceError& error = opened.error();
      if (!error.shut) return "not shut: " + error.code.message();
      return fmt::format("{} {} {:o} {}", error.at.string(),
                         error.shut->refused == platform::ShutOut::Refused::Entering ? "entering" : "making",
                         error.shut->owner.mode & 07777, platform::shut_out_error(error).display());
    });
    const std::string mode = c.at == top || c.at == top / "read-only" ? "755" : "700";
    EXPECT_EQ(seen, fmt::format("{} {} {} `{}` belongs to {} and {}, and its mode 0{} does not let you {}: "
                                "Permission denied",
                                c.at.string(), c.entering ? "entering" : "making", mode, c.at.string(),
                                platform::owner_text(0), platform::group_text(0), mode,
                                c.entering ? "in" : "make anything in it"))
        << c.name;
  }
}

}  // namespace
