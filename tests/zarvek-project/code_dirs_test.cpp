// Code directories: detection on small trees at one and at many threads (and where no thread can
// start), the `code-dirs` table,
// the debug text, and the working folder below the root.
#include "zarvek-project/code_dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"

namespace {

using namespace zarvek_project;
using test_support::TempTree;

// Each Layout row describes a small tree and the list find_code_dirs must give for it, and a loop
// builds the row in a fresh temporary folder and checks it at two processor counts. The later
// tests put the same function before a wide level, refused threads and a configuration table, then
// turn to the comparator, the debug text and the working folder helper. Lists are compared element
// by element, so their order is part of what is expected. The comparator therefore matters twice:
// the wide test sorts its expected list with it, and OrderAndDebugText pins the order itself.
struct Layout {
  const char* name;
  std::vector<std::string> files;                          // empty files
  std::vector<std::string> folders;                        // empty folders
  std::vector<std::pair<std::string, std::string>> links;  // link, target
  std::vector<CodeDir> expected;
};

// Rows fill the fields in order: files, folders, links, expected. A row that expects {} proves
// that something is passed over. In "one folder for two ecosystems", package.json yields src and
// pyproject.toml yields src/pkg, and the outer folder is listed first.
const std::vector<Layout> kLayouts = {
    {"package directly in the root",
     {"pyproject.toml", "pkg/__init__.py"},
     {"notpkg"},
     {},
     {{"pkg", Ecosystem::Python}}},
    {"package in src", {"setup.py", "src/pkg/__init__.py"}, {}, {}, {{"src/pkg", Ecosystem::Python}}},
    {"packages named like tools and tests are not packages",
     {"pyproject.toml", "tests/__init__.py", "scripts/__init__.py", "src/__init__.py", ".hidden/__init__.py"},
     {},
     {},
     {{".hidden", Ecosystem::Python}}},
    {"package.json without src", {"package.json"}, {"lib"}, {}, {}},
    {"package.json with src", {"package.json"}, {"src"}, {}, {{"src", Ecosystem::Js}}},
    {"Cargo.toml with src", {"Cargo.toml", "src/main.rs"}, {}, {}, {{"src", Ecosystem::Rust}}},
    {"go module: cmd comes before internal",
     {"go.mod"},
     {"internal", "cmd", "docs"},
     {},
     {{"cmd", Ecosystem::Go}, {"internal", Ecosystem::Go}}},
    {"jvm source folders",
     {"build.gradle"},
     {"src/main/java", "src/main/scala"},
     {},
     {{"src/main/java", Ecosystem::Jvm}, {"src/main/scala", Ecosystem::Jvm}}},
    {"one folder for two ecosystems",
     {"pyproject.toml", "package.json", "src/pkg/__init__.py"},
     {},
     {},
     {{"src", Ecosystem::Js}, {"src/pkg", Ecosystem::Python}}},
    {"a project two levels down",
     {"services/api/pyproject.toml", "services/api/app/__init__.py"},
     {},
     {},
     {{"services/api/app", Ecosystem::Python}}},
    {"a marker three levels down is never found", {"a/b/c/pyproject.toml", "a/b/c/pkg/__init__.py"}, {}, {}, {}},
    {"a marked level-1 folder is not searched deeper",
     {"web/package.json", "web/inner/Cargo.toml"},
     {"web/src", "web/inner/src"},
     {},
     {{"web/src", Ecosystem::Js}}},
    {"the root is always searched deeper",
     {"pyproject.toml", "pkg/__init__.py", "web/package.json"},
     {"web/src"},
     {},
     {{"pkg", Ecosystem::Python}, {"web/src", Ecosystem::Js}}},
    {"hidden and skipped folders are never searched",
     {".venv/x/pyproject.toml", "node_modules/x/package.json", "tests/x/Cargo.toml", "vendor/go.mod"},
     {".venv/x/y", "node_modules/x/src", "tests/x/src", "vendor/cmd"},
     {},
     {}},
    {"a link to a folder is not searched",
     {"real/Cargo.toml"},
     {"real/src"},
     {{"linked", "real"}},
     {{"real/src", Ecosystem::Rust}}},
    {"a linked __init__.py makes a package",
     {"pyproject.toml", "target.py"},
     {"pkg"},
     {{"pkg/__init__.py", "../target.py"}},
     {{"pkg", Ecosystem::Python}}},
    {"a marker that is a folder is no marker", {}, {"pyproject.toml", "pkg"}, {}, {}},
};

TEST(CodeDirs, DetectionAtOneAndManyThreads) {
  for (const auto& layout : kLayouts) {
    // Both checks below serve all the rows, so only this trace tells which row a failure belongs
    // to.
    SCOPED_TRACE(layout.name);
    const TempTree tree;
    for (const auto& file : layout.files) tree.file(file, "");
    for (const auto& folder : layout.folders) tree.folder(folder);
    // A relative target counts from the folder that holds the link: `../target.py` in pkg/ leads
    // to target.py in the root.
    for (const auto& [link, target] : layout.links) tree.link(link, target);
    // A default Config has no `code-dirs` table, which is what lets detection run; see
    // TheConfigurationTableReplacesDetection for the other case.
    const zarvek_config::Config config;
    EXPECT_EQ(find_code_dirs(config, tree.root(), 1), layout.expected);
    EXPECT_EQ(find_code_dirs(config, tree.root(), 8), layout.expected);
  }
}

TEST(CodeDirs, ManyFoldersOfOneLevelGiveTheSequentialOrder) {
  const TempTree tree;
  std::vector<CodeDir> expected;
  // 37 is prime, so none of the processor counts 2, 3, 8 and 64 divides the folders evenly, and 64
  // exceeds their number.
  for (int i = 0; i < 37; ++i) {
    const std::string name = "crate" + std::to_string(i);
    tree.file(name + "/Cargo.toml", "");
    tree.folder(name + "/src");
    tree.file(name + "/nested/pyproject.toml", "");  // below a marked folder: not searched
    expected.push_back(CodeDir{name + "/src", Ecosystem::Rust});
  }
  // The loop adds folders by number, while in text order crate10 comes before crate2, so the list
  // has to be sorted before it can be compared.
  std::stable_sort(expected.begin(), expected.end(), code_dir_before);
  const zarvek_config::Config config;
  for (const std::size_t processors : {1u, 2u, 3u, 8u, 64u}) {
    EXPECT_EQ(find_code_dirs(config, tree.root(), processors), expected) << processors;
  }
  // where the system refuses every thread, the calling thread examines every slice
  ::chmod(tree.root().c_str(), 0755);
  // The root's mode was just set to 0755, which lets users other than its owner enter and list it.
  // The callback returns the debug text, so the directories are compared as one string.
  const auto refused =
      test_support::run_refusing_threads([&] { return debug_code_dirs(find_code_dirs(config, tree.root(), 8)); });
  EXPECT_EQ(refused, debug_code_dirs(expected));
}

TEST(CodeDirs, TheConfigurationTableReplacesDetection) {
  const TempTree tree;
  tree.file("pyproject.toml", "");
  tree.file("pkg/__init__.py", "");
  zarvek_config::Config config;
  // The table now exists but is empty. That is not the same as having no table: the tree holds a
  // Python package, and still nothing is found.
  config.code_dirs.emplace();
  EXPECT_EQ(find_code_dirs(config, tree.root(), 1), std::vector<CodeDir>{});
  (*config.code_dirs)["python"] = {"lib", "app"};
  (*config.code_dirs)["cobol"] = {"cbl"};
  (*config.code_dirs)["go"] = {"app"};
  // Neither lib nor app exists in the tree, so folders from the table are taken without a look at
  // the disk. The unknown key cobol adds nothing and raises no error. The result is sorted by path
  // first, then by ecosystem, which puts app for Go between the two Python folders.
  EXPECT_EQ(find_code_dirs(config, tree.root(), 1),
            (std::vector<CodeDir>{{"app", Ecosystem::Python}, {"app", Ecosystem::Go}, {"lib", Ecosystem::Python}}));
}

TEST(CodeDirs, OrderAndDebugText) {
  std::vector<CodeDir> dirs{
      {"src", Ecosystem::Jvm}, {"src", Ecosystem::Python}, {"sr", Ecosystem::Go}, {"", Ecosystem::Js}};
  // The two src entries start with Jvm ahead of Python and must change places, which shows that
  // the ecosystem decides between equal paths. The empty path sorts first, and sr comes before src
  // as its prefix.
  std::stable_sort(dirs.begin(), dirs.end(), code_dir_before);
  EXPECT_EQ(dirs,
            (std::vector<CodeDir>{
                {"", Ecosystem::Js}, {"sr", Ecosystem::Go}, {"src", Ecosystem::Python}, {"src", Ecosystem::Jvm}}));
  EXPECT_EQ(debug_code_dirs(std::vector<CodeDir>{}), "[]");
  // A quote, a backslash and a tab are each written as an escape inside the quoted path, while the
  // ecosystem stands bare. The text keeps the order it is given: src stays ahead of the path that
  // begins with a.
  EXPECT_EQ(debug_code_dirs(std::vector<CodeDir>{{"src", Ecosystem::Python}, {"a\"b\\c\td", Ecosystem::Js}}),
            "[CodeDir { path: \"src\", ecosystem: Python }, CodeDir { path: \"a\\\"b\\\\c\\td\", ecosystem: Js }]");
}

TEST(CodeDirs, WorkingFolderRelativeToTheRoot) {
  const TempTree tree;
  tree.folder("a/b");
  tree.link("alias", "a");
  {
    // Each block has its own WorkingFolder, so one is destroyed before the next is made.
    test_support::WorkingFolder here(tree.root() / "a" / "b");
    EXPECT_EQ(cwd_relative_to_root(tree.root()), "a/b");
  }
  {
    // Entering through the link must give the same answer as entering a/b directly, so the result
    // names the real folder and not the alias.
    test_support::WorkingFolder here(tree.root() / "alias" / "b");
    EXPECT_EQ(cwd_relative_to_root(tree.root()), "a/b");
  }
  {
    test_support::WorkingFolder here(tree.root());
    // Standing in the root itself gives no value rather than an empty path.
    EXPECT_EQ(cwd_relative_to_root(tree.root()), std::nullopt);
    EXPECT_EQ(cwd_relative_to_root(tree.root() / "a"), std::nullopt);  // outside
    EXPECT_EQ(cwd_relative_to_root(tree.root() / "missing"), std::nullopt);
  }
}

}  // namespace
