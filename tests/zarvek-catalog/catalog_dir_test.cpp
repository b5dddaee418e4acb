// Catalog folders on disk: which files are read, in which order, and what fails a read.
#include "zarvek-catalog/catalog_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace zarvek_catalog;
namespace fs = std::filesystem;

// A scratch folder removed with everything in it when the test ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "zarvek-catalog-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& root() const { return root_; }
  // Writes a file (and its folders) under the root, with the text as its content.
  void write(const std::string& relative, const std::string& text = "x") const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void folder(const std::string& relative) const { fs::create_directories(root_ / relative); }

 private:
  fs::path root_;
};

// The project catalog `name` in `folder`, opened as the project opens it: under the link rule
// of `catalog_bounds(also_within)`, `linked` when the folder was reached through a link.
std::expected<std::vector<CatalogFile>, IoError> read_project_catalog_at(std::string_view name, const fs::path& folder,
                                                                         std::span<const fs::path> also_within = {},
                                                                         bool linked = false) {
  auto tree = platform::RepositoryTree::open(folder, catalog_bounds(also_within), {}, linked);
  if (!tree) return std::unexpected(IoError{tree.error(), tree.error().message()});
  return read_project_catalog(name, *tree);
}

std::vector<std::string> paths_of(const std::vector<CatalogFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.path);
  return paths;
}

std::vector<std::string> read_paths(const fs::path& folder) {
  const auto files = read_catalog_dir(folder);
  EXPECT_TRUE(files.has_value()) << (files ? "" : files.error().display());
  return files ? paths_of(*files) : std::vector<std::string>{};
}

TEST(CatalogDir, EmptyAndHistoryOnly) {
  const ScratchDir dir;
  EXPECT_TRUE(read_paths(dir.root()).empty());
  dir.write("history.toml", "# none\n");
  const auto files = read_catalog_dir(dir.root());
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(*files, (std::vector<CatalogFile>{{"history.toml", "# none\n"}}));
}

TEST(CatalogDir, WhichFilesInWhichOrder) {
  const ScratchDir dir;
  for (const std::string name :
       {"rule.toml", "README.md", "b.yml", "a.py", "check.mjs", "notes.txt", "x.YML", "fixtures/valid/example.py",
        "fixtures/expected.json", "config/tool.toml", "config/.toml", "config/tool.json", "config/sub/deep.toml",
        "config/a.b.toml", ".yml", "z.js"}) {
    dir.write("fam/slug/" + name);
  }
  dir.write("fam/family.toml");
  dir.write("fam/notes.md");
  dir.write("catalog.toml");
  dir.write("README.md");
  dir.write("history.toml");
  dir.write("fam/bare/README.md");  // a rule folder without rule.toml is still walked
  dir.write("fam/bare/check.py");
  dir.write(".git/family.toml");  // nothing is skipped for looking hidden
  dir.write("a-fam/x/rule.toml");
  dir.write("a-fam/x/deeper/y/rule.toml");
  EXPECT_EQ(read_paths(dir.root()), (std::vector<std::string>{
                                        "history.toml",
                                        ".git/family.toml",
                                        "a-fam/x/rule.toml",
                                        "fam/family.toml",
                                        "fam/bare/README.md",
                                        "fam/bare/check.py",
                                        "fam/slug/rule.toml",
                                        "fam/slug/README.md",
                                        "fam/slug/.yml",
                                        "fam/slug/a.py",
                                        "fam/slug/b.yml",
                                        "fam/slug/check.mjs",
                                        "fam/slug/z.js",
                                        "fam/slug/config/a.b.toml",
                                        "fam/slug/config/tool.toml",
                                    }));
}

TEST(CatalogDir, SymbolicLinks) {
  const ScratchDir dir;
  dir.write("elsewhere/rules/x/rule.toml", "linked");
  dir.folder("catalog/fam");
  fs::create_directory_symlink(dir.root() / "elsewhere/rules/x", dir.root() / "catalog/fam/x");
  fs::create_symlink(dir.root() / "missing", dir.root() / "catalog/fam/dangling");
  fs::create_symlink(dir.root() / "missing", dir.root() / "catalog/fam/family.toml");
  // followed inside the project that holds the catalog, and marked as reached through a link
  const fs::path project = dir.root();
  const auto files = read_catalog_dir(dir.root() / "catalog", std::span(&project, 1));
  ASSERT_TRUE(files.has_value()) << files.error().display();
  EXPECT_EQ(*files, (std::vector<CatalogFile>{{"fam/x/rule.toml", "linked", true}}));
  // not out of it: the file is named, and not read
  const auto outside = read_catalog_dir(dir.root() / "catalog");
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().display(),
            "`fam/x` leads outside the catalog and the project through a symbolic link, so it is not read");
  fs::remove(dir.root() / "catalog/fam/x");
  fs::create_symlink("/proc/self/environ", dir.root() / "catalog/history.toml");
  const auto environment = read_catalog_dir(dir.root() / "catalog", std::span(&project, 1));
  ASSERT_FALSE(environment.has_value());
  EXPECT_EQ(environment.error().display(),
            "`history.toml` leads outside the catalog and the project through a symbolic link, so it is not read");
}

// A link below a catalog folder may lead anywhere in the project but into a `.git` folder,
// whose files (a remote address with a token) are nobody's catalog; files that no link leads to
// are read as plain files, a `.git` folder of the catalog's own included.
TEST(CatalogDir, LinksIntoAGitFolderAreRefused) {
  struct Case {
    std::string name;
    std::string link;    // below the catalog folder
    std::string target;  // relative to the project
    std::string refusal;
  };
  const Case cases[] = {
      {"a file", "catalog.toml", ".git/config",
       "`catalog.toml` leads into a .git folder through a symbolic link, so it is not read"},
      {"a family folder", "fam", ".git/hooks",
       "`fam` leads into a .git folder through a symbolic link, so it is not read"},
      {"a rule folder", "fam/x", ".git/modules/x",
       "`fam/x` leads into a .git folder through a symbolic link, so it is not read"},
      {"a nested .git", "fam/x/README.md", "sub/.git/README.md",
       "`fam/x/README.md` leads into a .git folder through a symbolic link, so it is not read"},
  };
  for (const Case& c : cases) {
    const ScratchDir dir;
    for (const std::string file : {".git/config", ".git/hooks/family.toml", ".git/modules/x/rule.toml",
                                   "sub/.git/README.md", "team/fam/family.toml", "team/fam/x/rule.toml"}) {
      dir.write(file, "[remote \"origin\"]\nurl = \"https://ci:TOKEN@example.invalid\"\n");
    }
    const fs::path link = dir.root() / "team" / c.link;
    fs::remove_all(link);
    if (fs::is_directory(dir.root() / c.target)) {
      fs::create_directory_symlink(dir.root() / c.target, link);
    } else {
      fs::create_symlink(dir.root() / c.target, link);
    }
    const fs::path project = dir.root();
    const auto files = read_project_catalog_at("team", dir.root() / "team", std::span(&project, 1));
    ASSERT_FALSE(files.has_value()) << c.name;
    EXPECT_EQ(files.error().display(), c.refusal) << c.name;
  }
  const ScratchDir own;
  own.write("team/.git/family.toml", "code = \"G\"\n");
  const auto plain = read_project_catalog_at("team", own.root() / "team");
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  EXPECT_EQ(*plain, (std::vector<CatalogFile>{{"team/.git/family.toml", "code = \"G\"\n", false}}));
}

// Which files count as reached through a link: a linked file, every file of a linked folder,
// and every file of a catalog whose own folder is a link.
TEST(CatalogDir, FilesReachedThroughALinkAreMarked) {
  const ScratchDir dir;
  dir.write("shared/catalog.toml", "code = \"SH\"\n");
  dir.write("shared/fam/family.toml");
  dir.write("team/catalog.toml", "code = \"TM\"\n");
  dir.write("team/fam/family.toml");
  dir.write("team/fam/x/rule.toml");
  dir.write("notes/readme.md");
  fs::create_symlink(dir.root() / "notes/readme.md", dir.root() / "team/fam/x/README.md");
  dir.write("rules/y/rule.toml");
  fs::create_directory_symlink(dir.root() / "rules/y", dir.root() / "team/fam/y");
  const fs::path project = dir.root();
  const auto linked_of = [](const std::vector<CatalogFile>& files) {
    std::vector<std::pair<std::string, bool>> marks;
    for (const auto& file : files) marks.emplace_back(file.path, file.linked);
    return marks;
  };
  const auto team = read_project_catalog_at("team", dir.root() / "team", std::span(&project, 1));
  ASSERT_TRUE(team.has_value()) << team.error().display();
  EXPECT_EQ(linked_of(*team), (std::vector<std::pair<std::string, bool>>{{"team/catalog.toml", false},
                                                                         {"team/fam/family.toml", false},
                                                                         {"team/fam/x/rule.toml", false},
                                                                         {"team/fam/x/README.md", true},
                                                                         {"team/fam/y/rule.toml", true}}));
  // the same folder written with a trailing slash and a "." part: the same marks
  const auto spelled = read_catalog_dir(dir.root().string() + "/./team/", std::span(&project, 1));
  ASSERT_TRUE(spelled.has_value()) << spelled.error().display();
  for (const auto& file : *spelled) {
    EXPECT_EQ(file.linked, file.path == "fam/x/README.md" || file.path == "fam/y/rule.toml") << file.path;
  }
  const auto folder_linked = read_project_catalog_at("shared", dir.root() / "shared", std::span(&project, 1), true);
  ASSERT_TRUE(folder_linked.has_value()) << folder_linked.error().display();
  EXPECT_EQ(linked_of(*folder_linked), (std::vector<std::pair<std::string, bool>>{{"shared/catalog.toml", true},
                                                                                  {"shared/fam/family.toml", true}}));
  // a sibling catalog folder that is a link, as `rules new` reads the catalogs of a folder
  dir.folder("catalogs");
  fs::create_directory_symlink(dir.root() / "shared", dir.root() / "catalogs/linked");
  const auto all = read_project_catalogs(dir.root() / "catalogs", std::span(&project, 1));
  ASSERT_TRUE(all.has_value()) << all.error().display();
  EXPECT_EQ(linked_of(*all), (std::vector<std::pair<std::string, bool>>{{"linked/catalog.toml", true},
                                                                        {"linked/fam/family.toml", true}}));
}

TEST(CatalogDir, FailuresOfARead) {
  const ScratchDir dir;
  dir.write("fam/x/rule.toml", "ok");
  dir.write("fam/x/python.yml", std::string("id: \xFF\n"));
  const auto not_utf8 = read_catalog_dir(dir.root());
  ASSERT_FALSE(not_utf8.has_value());
  EXPECT_EQ(not_utf8.error().display(), "stream did not contain valid UTF-8");

  const auto missing = read_catalog_dir(dir.root() / "nowhere");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
}

TEST(CatalogDir, ProjectCatalogsAreTheSubFoldersByName) {
  const ScratchDir dir;
  for (const std::string name : {"b-rules", "a_rules", "A"}) dir.write(name + "/catalog.toml");
  dir.write("notes.txt");
  const auto all = read_project_catalogs(dir.root());
  ASSERT_TRUE(all.has_value()) << all.error().display();
  EXPECT_EQ(paths_of(*all),
            (std::vector<std::string>{"A/catalog.toml", "a_rules/catalog.toml", "b-rules/catalog.toml"}));
  EXPECT_TRUE(read_project_catalogs(dir.root() / "notes.txt")->empty());
  EXPECT_TRUE(read_project_catalogs(dir.root() / "missing")->empty());
}

TEST(CatalogDir, ProjectCatalogs) {
  const ScratchDir dir;
  dir.write("team/catalog.toml", "code = \"TM\"\n");
  dir.write("team/lint/family.toml");
  dir.write("team/history.toml");
  dir.write("other/fam/family.toml");
  const auto team = read_project_catalog_at("team", dir.root() / "team");
  ASSERT_TRUE(team.has_value());
  EXPECT_EQ(paths_of(*team),
            (std::vector<std::string>{"team/catalog.toml", "team/history.toml", "team/lint/family.toml"}));
  EXPECT_EQ((*team)[0].text, "code = \"TM\"\n");
  const auto all = read_project_catalogs(dir.root());
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(paths_of(*all), (std::vector<std::string>{"other/fam/family.toml", "team/catalog.toml", "team/history.toml",
                                                      "team/lint/family.toml"}));
}

}  // namespace
