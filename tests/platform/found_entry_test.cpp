// What a search finds, judged on the opened entry: its owner, the owner of its folder, its kind,
// and for a link where the opened target lies. A link is followed only into the folders it may
// lead into and never into a `.git` folder; another user's entry is passed over with one warning
// unless that user owns its folder and controls the tree.
#include "platform/io/found_entry.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/folder_at.hpp"
#include "support/open_watch.hpp"
#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"

namespace {

using test_support::TempTree;
namespace fs = std::filesystem;

// Ownership is set and compared by number, so no account with these ids has to exist. The expected
// warnings further down spell out 12345 and 12346, so a change here must be made there too.
constexpr uid_t kOther = 12345;
constexpr uid_t kThird = 12346;

// A file, or a folder, of `user` and of the group of the same number.
platform::Ownership file_of(uid_t user) { return {user, user, S_IFREG | 0644}; }
platform::Ownership folder_of(uid_t user) { return {user, user, S_IFDIR | 0755}; }

struct Entry {
  std::string path;
  std::string content;  // a file's text, "/" for a folder, "-> target" for a link, "|" for a pipe
  // Zero leaves the entry with the user who made it, which is root in the tests that skip
  // themselves otherwise.
  uid_t owner = 0;
};

// Entries are made in the order listed. A parent that is not listed is made on the way and belongs
// to the running user, so a case that needs a folder of another user has to list that folder
// itself, before what lies in it. The function returns void because the fatal assertions need
// that.
void build(const TempTree& tree, const std::vector<Entry>& entries) {
  for (const auto& entry : entries) {
    const fs::path path = tree.root() / entry.path;
    if (entry.content == "/") {
      tree.folder(entry.path);
    } else if (entry.content.starts_with("-> ")) {
      tree.link(entry.path, entry.content.substr(3));
    } else if (entry.content == "|") {
      // mkfifo makes no parent folders, so they have to be there first.
      fs::create_directories(path.parent_path());
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      tree.file(entry.path, entry.content);
    }
    if (entry.owner != 0) {
      // lchown changes the link itself. With chown the owner would go to the link's target
      // instead, and a link that leads nowhere could not be given away at all.
      ASSERT_EQ(::lchown(path.c_str(), entry.owner, entry.owner), 0) << entry.path;
    }
  }
}

// "text …" (with " (linked)" when reached through a link), "absent", "leads out", "into .git" or
// "error …", and the warnings given.
struct Seen {
  std::string outcome;
  std::vector<std::string> warnings;
};

// `linted`: the tree being linted; the folder searched when empty.
Seen open_in(const TempTree& tree, const std::string& folder, const std::string& name, const std::string& edge,
             const std::string& linted = {}) {
  Seen seen;
  // The callback writes into `seen`, so every warning given while the file is opened comes back
  // together with the outcome.
  const platform::SearchTrust trust({tree.root() / (linted.empty() ? folder : linted)},
                                    [&](std::string_view message) { seen.warnings.emplace_back(message); });
  const auto fd = platform::open_folder(tree.root() / folder, platform::FolderAccess::Search);
  if (!fd) return {"error opening the folder", {}};
  // The edge is resolved when the callable is called, not here. An empty `edge` stands for the
  // tree's root, so links between sibling folders such as "a" and "b" then stay inside it.
  const platform::LinkEdges edges = [&]() -> std::vector<fs::path> { return {fs::canonical(tree.root() / edge)}; };
  auto file = platform::open_found_file(fd->get(), name, tree.root() / folder / name, trust, edges);
  if (!file) {
    // An error has one of three outcomes: the two flags are asked first, and the message of the
    // error code is used only when neither is set.
    seen.outcome = file.error().leads_out  ? "leads out"
                   : file.error().into_git ? "into .git"
                                           : "error " + file.error().code.message();
  } else if (!*file) {
    // Success without a file is a result of its own: nothing of that name, a folder in its place,
    // or an entry passed over. Only the warnings tell the last from the others.
    seen.outcome = "absent";
  } else {
    seen.outcome = "text " + (*file)->file.read_all().value_or("(unreadable)") + ((*file)->linked ? " (linked)" : "");
  }
  return seen;
}

// Each case builds a new tree, opens "f" in folder "a" and compares the outcome and the number of
// warnings.
TEST(FoundEntry, AFileIsJudgedOnWhatWasOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  struct Case {
    std::string name;
    std::vector<Entry> tree;
    std::string edge;  // the folder links may lead into
    std::string outcome;
    std::size_t warnings = 0;
    std::string linted = {};  // the tree being linted, when not the folder searched
  };
  // The owner cases differ in who owns which folder. With {"t", "/", kOther} and {"a/f", "x",
  // kOther}, the linted tree "t" belongs to kOther but "a" is made on the way by root, so the file
  // is passed over with one warning. When "a" itself is listed as kOther's and is the tree linted,
  // the same file is read. For links the edge decides: "-> ../b/g" is read with the edge "" and
  // leads out with the edge "a".
  const std::vector<Case> cases = {
      {"a regular file", {{"a/f", "x"}}, "a", "text x"},
      {"missing", {{"a", "/"}}, "a", "absent"},
      {"a folder of that name", {{"a/f", "/"}}, "a", "absent"},
      {"a named pipe", {{"a/f", "|"}}, "a", "error not a regular file"},
      {"a link to a named pipe", {{"a/p", "|"}, {"a/f", "-> p"}}, "a", "error not a regular file"},
      {"a link to a named pipe outside the edge", {{"b/p", "|"}, {"a/f", "-> ../b/p"}}, "a", "leads out"},
      {"another user's named pipe is passed over", {{"a/f", "|", kOther}}, "a", "absent", 1},
      {"a link that leads nowhere", {{"a/f", "-> missing"}}, "a", "error No such file or directory"},
      {"a link to itself", {{"a/f", "-> f"}}, "a", "error Too many levels of symbolic links"},
      {"a link through a file as if it were a folder", {{"a/g", "y"}, {"a/f", "-> g/h"}}, "a", "error Not a directory"},
      {"another user's link that leads nowhere is passed over", {{"a/f", "-> missing", kOther}}, "a", "absent", 1},
      {"a link inside its folder", {{"a/g", "y"}, {"a/f", "-> g"}}, "a", "text y (linked)"},
      {"a link to a sibling folder inside the edge", {{"b/g", "z"}, {"a/f", "-> ../b/g"}}, "", "text z (linked)"},
      {"a link into the edge's .git", {{".git/config", "url"}, {"a/f", "-> ../.git/config"}}, "", "into .git"},
      {"a link into a nested .git", {{"a/sub/.git/config", "url"}, {"a/f", "-> sub/.git/config"}}, "a", "into .git"},
      {"the tree owner's file in a folder of theirs", {{"a", "/", kOther}, {"a/f", "x", kOther}}, "a", "text x"},
      {"the tree owner's file in a folder of root's",
       {{"t", "/", kOther}, {"a/f", "x", kOther}},
       "a",
       "absent",
       1,
       "t"},
      {"a third user's file in the tree owner's folder", {{"a", "/", kOther}, {"a/f", "x", kThird}}, "a", "absent", 1},
      {"the tree owner's link to their file in a folder of theirs",
       {{"a", "/", kOther}, {"a/g", "y", kOther}, {"a/f", "-> g", kOther}},
       "a",
       "text y (linked)"},
      {"a link to a sibling folder outside the edge", {{"b/g", "z"}, {"a/f", "-> ../b/g"}}, "a", "leads out"},
      {"a link through a linked folder out of the edge",
       {{"b/g", "z"}, {"a/in", "-> ../b"}, {"a/f", "-> in/g"}},
       "a",
       "leads out"},
      {"a link to the environment", {{"a/f", "-> /proc/self/environ"}}, "a", "leads out"},
      {"another user's file", {{"a/f", "x", kOther}}, "a", "absent", 1},
      {"another user's link to a trusted file", {{"a/g", "y"}, {"a/f", "-> g", kOther}}, "a", "absent", 1},
      {"a trusted link to another user's file", {{"a/g", "y", kOther}, {"a/f", "-> g"}}, "a", "absent", 1},
      {"another user's link out is passed over before it is followed",
       {{"a/f", "-> /proc/self/environ", kOther}},
       "a",
       "absent",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempTree tree;
    build(tree, c.tree);
    // a pipe is judged without being opened, so a writer waiting for a reader stays waiting
    std::vector<std::unique_ptr<test_support::OpenWatch>> pipes;
    for (const Entry& entry : c.tree) {
      // The watch needs an existing pipe, so it starts after the tree is built, and it has to be
      // in place before the search for its count to cover the search. Links get none; the pipe
      // they lead to is an entry of its own.
      if (entry.content == "|") pipes.push_back(std::make_unique<test_support::OpenWatch>(tree.root() / entry.path));
    }
    const Seen seen = open_in(tree, "a", "f", c.edge, c.linted);
    EXPECT_EQ(seen.outcome, c.outcome);
    EXPECT_EQ(seen.warnings.size(), c.warnings);
    for (const auto& pipe : pipes) EXPECT_EQ(pipe->openings(), 0u);
  }
}

TEST(FoundEntry, AnotherUsersUnreadableFileIsPassedOverNotAnError) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  ::chmod(tree.root().c_str(), 0755);
  // The owners have to be set while still root. The modes come afterwards: the folders are opened
  // up so that an unprivileged process can reach the files, while 0600 keeps the files to their
  // owners.
  build(tree, {{"a/theirs", "x", kOther}, {"a/roots", "y"}});
  ::chmod(tree.root().c_str(), 0755);
  ::chmod((tree.root() / "a").c_str(), 0755);
  ::chmod((tree.root() / "a/theirs").c_str(), 0600);
  ::chmod((tree.root() / "a/roots").c_str(), 0600);
  // Root reads a file whatever its mode, so the refusal can only be seen without root's rights.
  // Both outcomes are joined into one string to be compared at once.
  const auto seen = test_support::run_unprivileged(
      [&] { return open_in(tree, "a", "theirs", "a").outcome + " | " + open_in(tree, "a", "roots", "a").outcome; });
  ASSERT_TRUE(seen.has_value());
  // root's file is trusted, so failing to read it is an error; the other user's is passed over
  EXPECT_EQ(*seen, "absent | error Permission denied");
}

TEST(FoundEntry, AWarningIsGivenOncePerEntry) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  build(tree, {{"a/f", "x", kOther}});
  std::vector<std::string> warnings;
  const platform::SearchTrust trust({tree.root()}, [&](std::string_view message) { warnings.emplace_back(message); });
  const platform::SearchTrust copy = trust;  // copies share the record
  // The owners are handed over as values, so the same path can be judged as kOther's here and as
  // root's two lines on.
  EXPECT_FALSE(trust.admits(tree.root() / "a/f", file_of(kOther), folder_of(kOther)));
  // Neither the copy nor the trust narrowed to a subfolder starts a new record, so this second
  // refusal of the same path adds no warning.
  EXPECT_FALSE(copy.for_tree(tree.root() / "a").admits(tree.root() / "a/f", file_of(kOther), folder_of(kOther)));
  // A file of root's is admitted even in a folder of another user, and without a warning.
  EXPECT_TRUE(copy.admits(tree.root() / "a/f", file_of(0), folder_of(kOther)));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], fmt::format("`{}` belongs to uid 12345, not to you or to root, so it is passed over",
                                     (tree.root() / "a/f").string()));
}

// A tree of a third user is named, since its owner would be trusted in a folder of theirs; the
// trees of several owners trust only who controls them all.
TEST(FoundEntry, TheWarningNamesATreeOfAThirdUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  build(tree, {{"co", "/", kOther}, {"mine", "/"}});
  std::vector<std::string> warnings;
  const auto warn = [&](std::string_view message) { warnings.emplace_back(message); };
  const platform::SearchTrust one({tree.root() / "co"}, warn);
  EXPECT_TRUE(one.trusts(file_of(kOther), folder_of(kOther)));
  // "f" and "g" are never made in the tree: the verdict rests on the owners passed in, and the
  // path serves the message. Here kOther controls the tree but not the file's folder, so the file
  // is refused.
  EXPECT_FALSE(one.admits(tree.root() / "f", file_of(kOther), folder_of(0)));
  // Owning both the file and its folder is not enough, since kThird does not control "co".
  EXPECT_FALSE(one.admits(tree.root() / "g", file_of(kThird), folder_of(kThird)));
  // kOther owns "co" but not "mine", so with both trees kOther controls only one and is not
  // trusted. Narrowing to "co" with for_tree brings the trust back.
  const platform::SearchTrust two({tree.root() / "co", tree.root() / "mine"}, warn);
  EXPECT_FALSE(two.trusts(file_of(kOther), folder_of(kOther)));
  EXPECT_TRUE(two.for_tree(tree.root() / "co").trusts(file_of(kOther), folder_of(kOther)));
  // When the folder's owner is not known, the tree owner's file is not trusted either.
  EXPECT_FALSE(one.trusts(file_of(kOther), std::nullopt));
  const std::string whose =
      fmt::format("not to you, to root or to the owner of both its folder and `{}/co` or a folder above it",
                  tree.root().string());
  // Two warnings in the order of the two admits calls; the refusals by trusts in between and after
  // them add none.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                fmt::format("`{}/f` belongs to uid 12345, {}, so it is passed over", tree.root().string(), whose),
                fmt::format("`{}/g` belongs to uid 12346, {}, so it is passed over", tree.root().string(), whose),
            }));
}

TEST(FoundEntry, TheRepositoryIsTheNearestTrustedWorkTree) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  build(tree, {{"repo/.git", "/"}, {"repo/pkg/sub/.git", "/", kOther}, {"repo/pkg/sub/deep", "/"}, {"alone/x", "/"}});
  const platform::SearchTrust trust;
  // The nearest .git, in "sub", belongs to kOther and does not count, so the answer is "repo",
  // further up, whose .git is root's.
  EXPECT_EQ(platform::repository_of(tree.root() / "repo/pkg/sub/deep", trust), tree.root() / "repo");
  // With no work tree found, the folder asked about is itself the answer; one that does not exist
  // gives none.
  EXPECT_EQ(platform::repository_of(tree.root() / "alone/x", trust), tree.root() / "alone/x");
  EXPECT_EQ(platform::repository_of(tree.root() / "missing", trust), std::nullopt);
}

TEST(FoundEntry, TheLocationOfAnOpenDescriptorIsWhereItLies) {
  const TempTree tree;
  tree.file("real/f", "x");
  tree.link("linked", "real");
  // The file is opened through the linked folder, yet the location expected is the path under
  // "real", with the link resolved.
  const platform::FileDescriptor fd(::open((tree.root() / "linked/f").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(platform::location_of(fd.get()), tree.root() / "real/f");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const platform::FileDescriptor reading(pipe_fds[0]), writing(pipe_fds[1]);
  // A pipe made by pipe() has no place in the file system, so an open descriptor can still have no
  // location.
  EXPECT_EQ(platform::location_of(reading.get()), std::nullopt);
}

}  // namespace
