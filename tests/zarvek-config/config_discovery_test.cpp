// Configuration discovery: the nearest configuration and its root, conflicts, pyproject tables, --config files.
#include "zarvek-config/config_discovery.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"
#include "zarvek-config/config_debug.hpp"

namespace {

using namespace zarvek_config;
using test_support::TempTree;
using test_support::WorkingFolder;
namespace fs = std::filesystem;

const std::string kOtherTools = "[project]\nname = \"x\"\n[tool.black]\nline-length = 100\nunknown-to-zarvek = true\n";
const std::string kZarvekTable = "[tool.zarvek]\nselect = [\"all\"]\n";
const std::string kConflict =
    "both zarvek.toml and the [tool.zarvek] table of pyproject.toml configure zarvek in this directory: keep only one";

// One entry of a scratch tree: a file with its content, a folder (content "/"), a symbolic
// link (content "-> target") or a named pipe (content "|").
struct Entry {
  std::string path;
  std::string content;
};

struct DiscoveryCase {
  std::string name;
  std::vector<Entry> tree;
  std::string start;
  // On success: the root and the file relative to the scratch root ("" for the scratch root
  // itself; no file when `file` is empty) and the `select` the configuration holds.
  std::string root;
  std::string file;
  std::string select = "[\"default\"]";
  // On failure: the beginning of the error's display, "{}" standing for the scratch root.
  std::string error = "";
};

void build(const TempTree& tree, const std::vector<Entry>& entries) {
  for (const auto& entry : entries) {
    if (entry.content == "/") {
      tree.folder(entry.path);
    } else if (entry.content.rfind("-> ", 0) == 0) {
      tree.link(entry.path, entry.content.substr(3));
    } else if (entry.content == "|") {
      tree.folder(fs::path(entry.path).parent_path().string());
      ASSERT_EQ(::mkfifo((tree.root() / entry.path).c_str(), 0600), 0) << entry.path;
    } else {
      tree.file(entry.path, entry.content);
    }
  }
}

// Discovery walks up past the scratch tree: what lies above it must not configure anything.
void expect_clean_ancestors(const fs::path& root) {
  for (fs::path folder = root.parent_path();; folder = folder.parent_path()) {
    for (const char* name : {"zarvek.toml", "pyproject.toml", ".git"}) {
      ASSERT_FALSE(fs::exists(folder / name)) << folder / name << " would change what these tests find";
    }
    if (folder == folder.parent_path()) break;
  }
}

std::string filled(std::string pattern, const fs::path& root) {
  const auto at = pattern.find("{}");
  if (at != std::string::npos) pattern.replace(at, 2, root.string());
  return pattern;
}

std::string select_text(const Config& config) {
  const std::string text = debug_config(config);
  const auto start = text.find("select: ") + 8;
  return text.substr(start, text.find(']', start) + 1 - start);
}

TEST(ConfigDiscovery, FindsTheNearestConfigurationAndItsRoot) {
  const std::vector<DiscoveryCase> cases = {
      {"zarvek.toml beside a pyproject.toml without the table",
       {{"a/zarvek.toml", "select = [\"x\"]\n"}, {"a/pyproject.toml", kOtherTools}},
       "a",
       "a",
       "a/zarvek.toml",
       "[\"x\"]"},
      {"pyproject.toml with the table",
       {{"a/pyproject.toml", kZarvekTable}},
       "a",
       "a",
       "a/pyproject.toml",
       "[\"all\"]"},
      {"both configure the folder",
       {{"a/zarvek.toml", ""}, {"a/pyproject.toml", kZarvekTable}},
       "a",
       "",
       "",
       "",
       "{}/a: " + kConflict},
      {"a broken zarvek.toml is reported before the conflict",
       {{"a/zarvek.toml", "bogus = 1\n"}, {"a/pyproject.toml", kZarvekTable}},
       "a",
       "",
       "",
       "",
       "{}/a/zarvek.toml: line 1, column 1: unknown field `bogus`"},
      {"a valid zarvek.toml beside a broken pyproject.toml",
       {{"a/zarvek.toml", ""}, {"a/pyproject.toml", "[tool\n"}},
       "a",
       "",
       "",
       "",
       "{}/a/pyproject.toml: line 1, column"},
      {"other tools' tables are passed over and the walk goes on",
       {{"zarvek.toml", ""}, {"a/b/pyproject.toml", kOtherTools}},
       "a/b",
       "",
       "zarvek.toml"},
      {"a pyproject.toml with a syntax error on the way up stops the walk",
       {{"zarvek.toml", ""}, {"a/b/pyproject.toml", "[tool.black]\nx = \n"}},
       "a/b",
       "",
       "",
       "",
       "{}/a/b/pyproject.toml: line 2, column"},
      {"a pyproject.toml that is not UTF-8 on the way up stops the walk",
       {{"zarvek.toml", ""}, {"a/pyproject.toml", "name = \"\xFF\"\n"}},
       "a/b",
       "",
       "",
       "",
       "{}/a/pyproject.toml: cannot read the file: the content is not valid UTF-8"},
      {"a pyproject.toml whose tool is not a table",
       {{"a/pyproject.toml", "tool = \"x\"\n"}},
       "a",
       "",
       "",
       "",
       "{}/a/pyproject.toml: line 1, column 8 (at `tool`): invalid type: string \"x\", expected struct Tool"},
      {"a zarvek table that is not a table",
       {{"a/pyproject.toml", "[tool]\nzarvek = 1\n"}},
       "a",
       "",
       "",
       "",
       "{}/a/pyproject.toml: line 2, column 10 (at `tool.zarvek`): invalid type: integer `1`, expected struct Config"},
      {"a configuration above the repository makes its own folder the root",
       {{"zarvek.toml", ""}, {"repo/.git", "/"}, {"repo/src", "/"}},
       "repo/src",
       "",
       "zarvek.toml"},
      {"no configuration: the nearest folder holding a .git folder",
       {{"repo/.git", "/"}, {"repo/src/deep", "/"}},
       "repo/src/deep",
       "repo",
       ""},
      {"no configuration: a .git file counts as well",
       {{"repo/.git", "gitdir: ../elsewhere\n"}, {"repo/src", "/"}},
       "repo/src",
       "repo",
       ""},
      {"no configuration: a dangling .git link does not count",
       {{"repo/.git", "-> nowhere"}, {"repo/src", "/"}},
       "repo/src",
       "repo/src",
       ""},
      {"no configuration and no .git: the start folder", {{"a/b", "/"}}, "a/b", "a/b", ""},
      {"an empty zarvek.toml is a configuration file", {{"a/zarvek.toml", ""}}, "a", "a", "a/zarvek.toml"},
      {"a link named zarvek.toml to a regular file counts",
       {{"a/real.toml", "select = [\"linked\"]\n"}, {"a/zarvek.toml", "-> real.toml"}},
       "a",
       "a",
       "a/zarvek.toml",
       "[\"linked\"]"},
      {"a link named zarvek.toml that points nowhere cannot be read",
       {{"zarvek.toml", ""}, {"a/zarvek.toml", "-> missing.toml"}},
       "a",
       "",
       "",
       "",
       "{}/a/zarvek.toml: cannot read the file: No such file or directory"},
      {"a link named pyproject.toml in a loop of links cannot be read",
       {{"zarvek.toml", ""}, {"a/pyproject.toml", "-> loop.toml"}, {"a/loop.toml", "-> pyproject.toml"}},
       "a",
       "",
       "",
       "",
       "{}/a/pyproject.toml: cannot read the file: Too many levels of symbolic links"},
      {"a folder named zarvek.toml is absent", {{"zarvek.toml", ""}, {"a/zarvek.toml", "/"}}, "a", "", "zarvek.toml"},
      {"a link named zarvek.toml into a folder below counts",
       {{"a/conf/real.toml", "select = [\"below\"]\n"}, {"a/zarvek.toml", "-> conf/real.toml"}},
       "a",
       "a",
       "a/zarvek.toml",
       "[\"below\"]"},
      {"without a repository, a link named zarvek.toml that leads outside its folder is not read",
       {{"elsewhere.toml", "select = [\"elsewhere\"]\n"}, {"a/zarvek.toml", "-> ../elsewhere.toml"}},
       "a",
       "",
       "",
       "",
       "{}/a/zarvek.toml: the file is a symbolic link that leads outside the repository that holds it, so it is not "
       "read (name the file it leads to with --config to use it)"},
      {"a link to the environment is not read",
       {{".git", "/"}, {"a/zarvek.toml", "-> /proc/self/environ"}},
       "a",
       "",
       "",
       "",
       "{}/a/zarvek.toml: the file is a symbolic link that leads outside the repository that holds it"},
      {"a linked pyproject.toml that leads outside the repository is not read either",
       {{"repo/.git", "/"}, {"outside.toml", kOtherTools}, {"repo/a/pyproject.toml", "-> ../../outside.toml"}},
       "repo/a",
       "",
       "",
       "",
       "{}/repo/a/pyproject.toml: the file is a symbolic link that leads outside the repository that holds it"},
      {"a linked pyproject.toml into another folder of the same repository is read",
       {{"zarvek.toml", ""},
        {"repo/.git", "/"},
        {"repo/shared/pyproject.toml", kOtherTools},
        {"repo/pkg/pyproject.toml", "-> ../shared/pyproject.toml"}},
       "repo/pkg",
       "",
       "zarvek.toml"},
      {"a linked zarvek.toml into another folder of the same repository configures",
       {{"repo/.git", "gitdir: elsewhere\n"},
        {"repo/shared/base.toml", "select = [\"shared\"]\n"},
        {"repo/pkg/zarvek.toml", "-> ../shared/base.toml"}},
       "repo/pkg",
       "repo/pkg",
       "repo/pkg/zarvek.toml",
       "[\"shared\"]"},
      {"a start folder written with a trailing slash", {{"a/zarvek.toml", ""}}, "a/", "a", "a/zarvek.toml"},
      {"a link named zarvek.toml into the repository's .git is not read",
       {{"repo/.git/config", "[remote]\nurl = https://user:token@host\n"}, {"repo/zarvek.toml", "-> .git/config"}},
       "repo",
       "",
       "",
       "",
       "{}/repo/zarvek.toml: the file is a symbolic link into a .git folder, which holds no configuration, so it is not "
       "read"},
      {"a linked pyproject.toml into a .git folder below is not read either",
       {{"repo/.git", "/"}, {"repo/sub/.git/config", "x\n"}, {"repo/pyproject.toml", "-> sub/.git/config"}},
       "repo",
       "",
       "",
       "",
       "{}/repo/pyproject.toml: the file is a symbolic link into a .git folder"},
      {"a named pipe named zarvek.toml is not a regular file",
       {{"zarvek.toml", ""}, {"a/zarvek.toml", "|"}},
       "a",
       "",
       "",
       "",
       "{}/a/zarvek.toml: cannot read the file: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempTree tree;
    expect_clean_ancestors(tree.root());
    build(tree, c.tree);
    const auto loaded = discover_config(tree.root() / c.start);
    if (!c.error.empty()) {
      ASSERT_FALSE(loaded.has_value());
      const std::string expected = filled(c.error, tree.root());
      EXPECT_EQ(loaded.error().display().substr(0, expected.size()), expected) << loaded.error().display();
      EXPECT_EQ(loaded.error().issues.size(), 1u);
      continue;
    }
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    EXPECT_EQ(loaded->root, c.root.empty() ? tree.root() : tree.root() / c.root);
    if (c.file.empty()) {
      EXPECT_FALSE(loaded->file.has_value());
      EXPECT_TRUE(loaded->table.entries.empty());
    } else {
      EXPECT_EQ(loaded->file, tree.root() / c.file);
    }
    EXPECT_EQ(select_text(loaded->config), c.select);
  }
}

// A file that a link leads to may be any file of the work tree (one a build step wrote, holding
// a token): its error gives the place, never the text; the same file under its own name shows
// the offending line.
TEST(ConfigDiscovery, AnErrorInALinkedConfigurationShowsNoneOfItsText) {
  const std::string npmrc = "ok = 1\n//registry/:_authToken=SECRET\n";
  const std::string tail = "the file the link leads to is not a valid configuration (name it with --config to see why)";
  for (const char* name : {"zarvek.toml", "pyproject.toml"}) {
    SCOPED_TRACE(name);
    const TempTree tree;
    expect_clean_ancestors(tree.root());
    build(tree, {{"repo/.git", "/"}, {"repo/.npmrc", npmrc}, {std::string("repo/") + name, "-> .npmrc"}});
    const auto linked = discover_config(tree.root() / "repo");
    ASSERT_FALSE(linked.has_value());
    EXPECT_EQ(linked.error().display(),
              fmt::format("{}/repo/{}: line 2, column 1: {}", tree.root().string(), name, tail));
    fs::remove(tree.root() / "repo" / name);
    tree.file(std::string("repo/") + name, npmrc);
    const auto own = discover_config(tree.root() / "repo");
    ASSERT_FALSE(own.has_value());
    EXPECT_NE(own.error().display().find("SECRET"), std::string::npos);
  }
}

TEST(ConfigDiscovery, TheConflictIsLocatedAtTheFolder) {
  const TempTree tree;
  build(tree, {{"zarvek.toml", ""}, {"pyproject.toml", kZarvekTable}});
  const auto loaded = discover_config(tree.root());
  ASSERT_FALSE(loaded.has_value());
  ASSERT_EQ(loaded.error().issues.size(), 1u);
  EXPECT_EQ(loaded.error().issues[0].file, tree.root());
  EXPECT_EQ(loaded.error().issues[0].location, "");
  EXPECT_EQ(loaded.error().issues[0].message, kConflict);
}

TEST(ConfigDiscovery, TheTableIsTheDocumentOrTheToolTable) {
  const TempTree tree;
  tree.file("a/zarvek.toml", "preview = true\nselect = []\n");
  tree.file("b/pyproject.toml", "[project]\nname = \"x\"\n[tool.zarvek]\nignore = [\"y\"]\n[tool.other]\nz = 1\n");
  const auto from_zarvek = discover_config(tree.root() / "a");
  ASSERT_TRUE(from_zarvek.has_value());
  ASSERT_EQ(from_zarvek->table.entries.size(), 2u);
  EXPECT_EQ(from_zarvek->table.entries[0].key, "preview");
  EXPECT_EQ(from_zarvek->table.entries[1].key, "select");
  const auto from_pyproject = discover_config(tree.root() / "b");
  ASSERT_TRUE(from_pyproject.has_value());
  ASSERT_EQ(from_pyproject->table.entries.size(), 1u);
  EXPECT_EQ(from_pyproject->table.entries[0].key, "ignore");
}

TEST(ConfigDiscovery, ARelativeStartWalksOnAboveTheWorkingFolder) {
  const TempTree tree;
  expect_clean_ancestors(tree.root());
  build(tree, {{"zarvek.toml", ""}, {"a/b/c", "/"}, {"repo/.git", "/"}, {"repo/src", "/"}});
  struct Case {
    std::string working;  // relative to the scratch root
    std::string start;
  };
  const std::vector<Case> cases = {
      {"a/b", "."}, {"a/b", "c"}, {"a/b", "c/"}, {"a/b/c", "../.."}, {"repo/src", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.working + " " + c.start);
    const WorkingFolder working(tree.root() / c.working);
    const auto loaded = discover_config(c.start);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    // the configuration above the working folder and above the repository is found
    EXPECT_EQ(loaded->root, tree.root());
    EXPECT_EQ(loaded->file, tree.root() / "zarvek.toml");
  }
}

// What the search finds and another user owns is passed over as if absent, with one warning;
// the runner's and root's are taken, and in folders of theirs those of a user who owns the
// tree (here the start folder) or a folder above it. Files are given away with chown, so this runs as root.
TEST(ConfigDiscovery, WhatAnotherUserOwnsIsPassedOverWithAWarning) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kOther = 12345;
  constexpr uid_t kCheckout = 1000;
  struct Case {
    std::string name;
    std::vector<Entry> tree;
    std::vector<std::pair<std::string, uid_t>> owners;  // entries given away, in order
    std::string start;
    std::string outcome;  // "file <path>" or "root <path>" (no file), or the error
    std::vector<std::string> warned;
  };
  const std::vector<Case> cases = {
      {"another user's zarvek.toml above: the one further up is found",
       {{"zarvek.toml", "select = [\"top\"]\n"}, {"shared/zarvek.toml", ""}, {"shared/a", "/"}},
       {{"shared/zarvek.toml", kOther}},
       "shared/a",
       "file zarvek.toml",
       {"shared/zarvek.toml"}},
      {"another user's pyproject.toml with the table",
       {{"a/pyproject.toml", kZarvekTable}},
       {{"a/pyproject.toml", kOther}},
       "a",
       "root a",
       {"a/pyproject.toml"}},
      {"another user's broken pyproject.toml is not read",
       {{"zarvek.toml", ""}, {"shared/pyproject.toml", "[tool\n"}, {"shared/a", "/"}},
       {{"shared/pyproject.toml", kOther}},
       "shared/a",
       "file zarvek.toml",
       {"shared/pyproject.toml"}},
      {"another user's .git does not make its folder the root",
       {{"shared/.git", "/"}, {"shared/a/b", "/"}},
       {{"shared/.git", kOther}},
       "shared/a/b",
       "root shared/a/b",
       {"shared/.git"}},
      {"a .git passed over on the way to a trusted one",
       {{"repo/.git", "/"}, {"repo/sub/.git", "/"}, {"repo/sub/a", "/"}},
       {{"repo/sub/.git", kOther}},
       "repo/sub/a",
       "root repo",
       {"repo/sub/.git"}},
      {"a .git of another user below a configuration is not judged",
       {{"zarvek.toml", ""}, {"sub/.git", "/"}, {"sub/a", "/"}},
       {{"sub/.git", kOther}},
       "sub/a",
       "file zarvek.toml",
       {}},
      {"a link of another user to a file of root's is passed over",
       {{"zarvek.toml", ""}, {"a/real.toml", "select = [\"x\"]\n"}, {"a/zarvek.toml", "-> real.toml"}},
       {{"a/zarvek.toml", kOther}},
       "a",
       "file zarvek.toml",
       {"a/zarvek.toml"}},
      {"a link of root's to another user's file is passed over",
       {{"zarvek.toml", ""}, {"a/real.toml", "select = [\"x\"]\n"}, {"a/zarvek.toml", "-> real.toml"}},
       {{"a/real.toml", kOther}},
       "a",
       "file zarvek.toml",
       {"a/zarvek.toml"}},
      {"a checkout of another user, searched from inside it, uses its own configuration",
       {{"co/zarvek.toml", "select = [\"co\"]\n"}, {"co/.git", "/"}, {"co/src", "/"}},
       {{"co", kCheckout}, {"co/src", kCheckout}, {"co/zarvek.toml", kCheckout}, {"co/.git", kCheckout}},
       "co/src",
       "file co/zarvek.toml",
       {}},
      {"a catalog-only checkout of another user keeps its .git as the root",
       {{"co/.git", "/"}, {"co/src", "/"}},
       {{"co", kCheckout}, {"co/src", kCheckout}, {"co/.git", kCheckout}},
       "co/src",
       "root co",
       {}},
      {"the tree owner's .git in a folder of root's does not make it the root",
       {{"shared/.git", "/"}, {"shared/co", "/"}},
       {{"shared/co", kCheckout}, {"shared/.git", kCheckout}},
       "shared/co",
       "root shared/co",
       {"shared/.git"}},
      {"the tree owner's configuration in a folder of root's is passed over",
       {{"zarvek.toml", "select = [\"top\"]\n"}, {"shared/zarvek.toml", ""}, {"shared/co", "/"}},
       {{"shared/co", kCheckout}, {"shared/zarvek.toml", kCheckout}},
       "shared/co",
       "file zarvek.toml",
       {"shared/zarvek.toml"}},
      {"a folder of root's in a checkout of another user uses the checkout's configuration and .git",
       {{"co/zarvek.toml", "select = [\"co\"]\n"}, {"co/.git", "/"}, {"co/build/out", "/"}},
       {{"co", kCheckout}, {"co/zarvek.toml", kCheckout}, {"co/.git", kCheckout}},
       "co/build/out",
       "file co/zarvek.toml",
       {}},
      {"a third user's configuration in a folder of root's in that checkout is passed over",
       {{"co/zarvek.toml", ""}, {"co/build/zarvek.toml", ""}},
       {{"co", kCheckout}, {"co/zarvek.toml", kCheckout}, {"co/build/zarvek.toml", kOther}},
       "co/build",
       "file co/zarvek.toml",
       {"co/build/zarvek.toml"}},
      {"whoever owns a folder above the tree controls it, and their configuration there counts",
       {{"zarvek.toml", ""}, {"nob/zarvek.toml", ""}, {"nob/x", "/"}},
       {{"nob", kOther}, {"nob/zarvek.toml", kOther}},
       "nob/x",
       "file nob/zarvek.toml",
       {}},
      {"the checkout's owner is trusted, a third user is not",
       {{"co/pyproject.toml", kZarvekTable}, {"co/src", "/"}},
       {{"co/src", kCheckout}, {"co/pyproject.toml", kOther}},
       "co/src",
       "root co/src",
       {"co/pyproject.toml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempTree tree;
    expect_clean_ancestors(tree.root());
    build(tree, c.tree);
    for (const auto& [entry, owner] : c.owners) {
      ASSERT_EQ(::lchown((tree.root() / entry).c_str(), owner, owner), 0) << entry;
    }
    std::vector<std::string> warnings;
    const fs::path start = tree.root() / c.start;
    const platform::SearchTrust trust({start}, [&](std::string_view message) { warnings.emplace_back(message); });
    const auto loaded = discover_config(start, trust);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    const auto relative = [&](const fs::path& path) { return path.lexically_relative(tree.root()).string(); };
    EXPECT_EQ(loaded->file ? "file " + relative(*loaded->file) : "root " + relative(loaded->root), c.outcome);
    // the tree is named when a user besides the runner and root owns it or a folder above it
    bool controlled = false;
    for (fs::path at = start; at != tree.root().parent_path(); at = at.parent_path()) {
      struct stat info {};
      ASSERT_EQ(::stat(at.c_str(), &info), 0);
      controlled = controlled || info.st_uid == kCheckout;
    }
    const std::string whose =
        controlled ? fmt::format("to you, to root or to the owner of both its folder and `{}` or a folder above it",
                                 start.string())
                   : std::string("to you or to root");
    ASSERT_EQ(warnings.size(), c.warned.size());
    for (std::size_t at = 0; at < warnings.size(); ++at) {
      const fs::path warned = tree.root() / c.warned[at];
      // the entry's owner, or for a link of root's the owner of what it leads to
      struct stat warned_info {};
      ASSERT_EQ(::lstat(warned.c_str(), &warned_info), 0);
      if (warned_info.st_uid == 0) {
        ASSERT_EQ(::stat(warned.c_str(), &warned_info), 0);
      }
      EXPECT_EQ(warnings[at], fmt::format("`{}` belongs to {}, not {}, so it is passed over", warned.string(),
                                          platform::owner_text(warned_info.st_uid), whose));
    }
  }
}

TEST(ConfigDiscovery, RootsFilesAndTheRunnersOwnAreTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const TempTree tree;
  ::chmod(tree.root().c_str(), 0755);
  struct Case {
    const char* folder;
    uid_t owner;
    bool taken;
  };
  const Case cases[] = {{"root", 0, true}, {"own", test_support::kNobody, true}, {"other", 12345, false}};
  for (const Case& c : cases) {
    const fs::path file = tree.file(std::string(c.folder) + "/zarvek.toml", "");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    const auto seen = test_support::run_unprivileged([&] {
      const auto loaded = discover_config(tree.root() / c.folder);
      if (!loaded) return loaded.error().display();
      return std::string(loaded->file ? "taken" : "passed over");
    });
    ASSERT_TRUE(seen.has_value()) << c.folder;
    EXPECT_EQ(*seen, c.taken ? "taken" : "passed over") << c.folder;
  }
}

struct NamedFileCase {
  std::string path;
  std::string root;   // as the result holds it
  std::string error;  // the whole display when the load fails
};

TEST(ConfigDiscovery, LoadsTheFileNamedOnTheCommandLine) {
  const TempTree tree;
  tree.file("zarvek.toml", "preview = true\n");
  tree.file("conf/pyproject.toml", kOtherTools);
  tree.file("with/pyproject.toml", kZarvekTable);
  tree.file("conf/lint.toml", "select = [\"lint\"]\n");
  tree.file("conf/PyProject.toml", kZarvekTable);
  const WorkingFolder working(tree.root());
  const std::string kTool = "unknown field `tool`, expected one of `select`";
  const std::vector<NamedFileCase> cases = {
      {"zarvek.toml", ".", ""},
      {"./zarvek.toml", ".", ""},
      {"conf/pyproject.toml", "", "conf/pyproject.toml: the file has no [tool.zarvek] table"},
      {"with/pyproject.toml", "with", ""},
      {"conf/lint.toml", "conf", ""},
      {"conf/PyProject.toml", "", "conf/PyProject.toml: line 1, column 2: " + kTool},
      {"missing.toml", "", "missing.toml: cannot read the file: No such file or directory"},
      {"conf", "", "conf: cannot read the file: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto loaded = load_config_file(c.path);
    if (!c.error.empty()) {
      ASSERT_FALSE(loaded.has_value());
      EXPECT_EQ(loaded.error().display().substr(0, c.error.size()), c.error) << loaded.error().display();
      EXPECT_EQ(loaded.error().issues[0].file, fs::path(c.path));
      continue;
    }
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    EXPECT_EQ(loaded->root, fs::path(c.root));
    EXPECT_EQ(loaded->file, fs::path(c.path));
    EXPECT_FALSE(loaded->table.entries.empty());
  }
}

}  // namespace
