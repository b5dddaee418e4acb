// The file walks: skipped folder names, what each walk finds and lints, the second walk of
// `extend-include`, issues of unreadable folders and vanished files, and the whole engine over a
// fixture tree giving the same sorted output at every thread count, and where no thread can start.
#include "zarvek-core/file_walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/norvel_rule_specs.hpp"
#include "support/own_home.hpp"
#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"
#include "zarvek-core/native/native_rules.hpp"
#include "zarvek-core/paths.hpp"

namespace {

using namespace zarvek_core;
using test_support::TempTree;

TEST(SkippedDirNames, Table) {
  const char* skipped[] = {".hg",           ".git",
                           ".svn",          ".bzr",
                           ".nox",          ".tox",
                           ".eggs",         ".venv",
                           ".idea",         ".next",
                           ".pyenv",        ".cache",
                           ".direnv",       ".pytype",
                           ".vscode",       ".zarvek",
                           ".gradle",       ".agents",
                           ".claude",       ".pants.d",
                           ".terraform",    ".mypy_cache",
                           ".ruff_cache",   ".git-rewrite",
                           ".pytest_cache", ".ipynb_checkpoints"};
  for (const char* name : skipped) EXPECT_TRUE(is_skipped_dir_name(name)) << name;
  // These are the near misses. ".Git" shows that case counts, ".venv2" that a listed name is not
  // matched as a prefix, and ".github" that a leading dot alone does not make a folder skipped.
  for (const char* name : {".github", ".Git", "git", ".venv2", "venv", "", ".", "..", "node_modules", "__pycache__"}) {
    EXPECT_FALSE(is_skipped_dir_name(name)) << name;
  }
  // One skipped component anywhere in the path is enough, the last one included, as in "a/b/.git".
  // Components are compared whole, so "a.venv/x" does not match although it contains ".venv".
  const std::pair<const char*, bool> paths[] = {
      {".venv/lib/a.py", true}, {"src/.tox/x", true}, {"a/b/.git", true},  {"src/a.py", false},
      {".github/w.yml", false}, {"", false},          {"a.venv/x", false},
  };
  for (const auto& [path, expected] : paths) EXPECT_EQ(in_skipped_dir(path), expected) << path;
}

// In bytes "-" (0x2D) comes before "/" (0x2F), so a plain string sort would put "a-b" ahead of
// "a/b". Compared by components, "a" is a prefix of "a-b" and sorts first, which keeps everything
// below folder "a" together.
TEST(SortByComponents, ComponentOrderIsNotByteOrder) {
  std::vector<std::string> paths{"a-b", "a/b", "a", "a/b/c", "A", "b"};
  sort_by_components(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"A", "a", "a/b", "a/b/c", "a-b", "b"}));
}

// A path rule that reports every file; the walks' tests only look at which files it saw.
LintEngine path_rule_engine() {
  LintEngine engine;
  engine.native_rules.push_back(make_native_rule("no-utils", {}, {}));
  // The returned numbers are indexes into native_rules, so 0 is the rule pushed just above. An
  // empty list means that no rule wants the file, and the walk then leaves it out of its output.
  engine.rules_of_path = [](std::string_view path) {
    return path.ends_with(".py") ? std::vector<std::size_t>{0} : std::vector<std::size_t>{};
  };
  return engine;
}

// The order of the input is kept, so a comparison with an expected list also checks the order in
// which the walk returned its files.
std::vector<std::string> relative(const std::vector<std::string>& paths, const std::string& base) {
  std::vector<std::string> out;
  for (const auto& path : paths) out.push_back(display_path(base, path));
  return out;
}

class FileWalk : public ::testing::Test {
 protected:
  void SetUp() override { tree_.folder(".git"); }
  std::string root() const { return tree_.root().string(); }
  // Members are built in this order and destroyed in reverse, so home_ exists for the whole life
  // of tree_.
  test_support::OwnHome home_;
  TempTree tree_;
};

TEST_F(FileWalk, TargetsSkipNamedFoldersAndUnselectedFiles) {
  tree_.file(".venv/lib/site.py", "");
  tree_.file(".zarvek/cache.py", "");
  tree_.file(".github/scripts/ci.py", "");  // hidden, but not a skipped name
  tree_.file("src/a.py", "");
  tree_.file("src/readme.md", "");  // no check selects it
  tree_.file("src/z.py", "");
  tree_.file("src-b/b.py", "");
  const auto output = walk_lint_targets(root(), root(), path_rule_engine());
  // "src/z.py" stands before "src-b/b.py" because the walk's output is in component order; a byte
  // order would swap the two folders.
  EXPECT_EQ(relative(output.files, root()),
            (std::vector<std::string>{".github/scripts/ci.py", "src/a.py", "src/z.py", "src-b/b.py"}));
  EXPECT_TRUE(output.issues.empty());
  EXPECT_TRUE(output.included.empty());
  // a skipped folder given as the walked folder is entered
  const auto inside = walk_lint_targets(root() + "/.venv", root(), path_rule_engine());
  // The base is still the root, so the path shown keeps its ".venv/" part even though the walk
  // began inside that folder.
  EXPECT_EQ(relative(inside.files, root()), (std::vector<std::string>{".venv/lib/site.py"}));
}

TEST_F(FileWalk, ExtendExcludeSkipsFoldersAndFiles) {
  tree_.file("gen/a.py", "");
  tree_.file("src/b.py", "");
  tree_.file("src/c.py", "");
  LintEngine engine = path_rule_engine();
  // The callback gets paths relative to the base. It answers false for "gen/a.py", so that file is
  // missing from the result only because the walk does not go below an excluded folder.
  engine.is_excluded = [](std::string_view path, bool is_folder) {
    return (path == "gen" && is_folder) || path == "src/c.py";
  };
  const auto output = walk_lint_targets(root(), root(), engine);
  EXPECT_EQ(relative(output.files, root()), (std::vector<std::string>{"src/b.py"}));
}

TEST_F(FileWalk, ExtendIncludeBringsBackIgnoredFilesOnce) {
  tree_.file(".gitignore", "vendor/\nsrc/gen.py\n");
  tree_.file("vendor/lib/v.py", "");
  tree_.file("vendor/other/o.py", "");
  tree_.file("src/gen.py", "");
  tree_.file("src/main.py", "");
  LintEngine engine = path_rule_engine();
  // "src/main.py" is matched here although .gitignore does not ignore it, which sets up the case
  // of a file that both walks could report. "vendor/other/o.py" is ignored and matched by nothing,
  // so neither walk returns it.
  engine.is_included = [](std::string_view path, bool) {
    return path.starts_with("vendor/lib/") || path == "src/gen.py" || path == "src/main.py";
  };
  // "vendor" matches no include itself, but the second walk has to enter it to reach "vendor/lib".
  // A folder missing here would hide the included files below it.
  engine.may_hold_included = [](std::string_view folder) {
    return folder == "vendor" || folder == "vendor/lib" || folder == "src";
  };
  const auto first = walk_lint_targets(root(), root(), engine);
  EXPECT_EQ(relative(first.files, root()), (std::vector<std::string>{"src/main.py"}));
  // The included list already holds paths relative to the base, unlike files, which go through
  // display_path first.
  EXPECT_EQ(first.included, (std::vector<std::string>{"src/main.py"}));
  // The second walk leaves out what is in this set. Without it "src/main.py" would come back a
  // second time, since is_included accepts it.
  const std::unordered_set<std::string> found(first.included.begin(), first.included.end());
  const auto second = walk_lint_targets_except(root(), root(), engine, found);
  EXPECT_EQ(relative(second.files, root()), (std::vector<std::string>{"src/gen.py", "vendor/lib/v.py"}));
  EXPECT_TRUE(second.included.empty());
  // without extend-include the second walk never goes below the walked folder
  engine.is_included = nullptr;
  EXPECT_TRUE(walk_lint_targets_except(root(), root(), engine, found).files.empty());
}

TEST_F(FileWalk, VanishedFilesAndFoldersGiveNoIssue) {
  tree_.file("src/vanishing.py", "x");
  tree_.file("src/stays.py", "x");
  tree_.file("gone/inner.py", "x");
  LintEngine engine;
  engine.native_rules.push_back(make_native_rule("file-size-guard", {}, {}));  // reads the file
  const std::string vanishing = root() + "/src/vanishing.py";
  const std::string gone = root() + "/gone";
  // the callbacks remove the entries after the walk has listed them and before they are read
  engine.rules_of_path = [&](std::string_view path) {
    // The file is unlinked while its rules are being chosen, and rule 0 is still returned, so it
    // stays selected and the later read finds nothing. The result of unlink is ignored, so a
    // repeated call for the path does no harm.
    if (path == "src/vanishing.py") ::unlink(vanishing.c_str());
    return std::vector<std::size_t>{0};
  };
  engine.is_excluded = [&](std::string_view path, bool) {
    // Answering false after the removal tells the walk to enter a folder that no longer exists.
    if (path == "gone") std::filesystem::remove_all(gone);
    return false;
  };
  const auto output = walk_and_lint(engine, root(), root(), platform::WorkerPool(2));
  EXPECT_TRUE(output.issues.empty());
  EXPECT_EQ(output.files_checked, 1u);  // only src/stays.py
}

TEST_F(FileWalk, UnreadableFolderIsOneIssue) {
  ::chmod(tree_.root().c_str(), 0755);
  tree_.file("ok/a.py", "");
  tree_.folder("locked/inner");
  // The contents of "locked" are created before its mode is set to 0, as nothing could be added
  // below it afterwards without privileges.
  tree_.file("locked/inner/b.py", "");
  for (const char* folder : {"ok", ".git"}) ::chmod((tree_.root() / folder).c_str(), 0755);
  ::chmod((tree_.root() / "ok/a.py").c_str(), 0644);
  ::chmod((tree_.root() / "locked").c_str(), 0);
  // A privileged user can read a folder whatever its mode bits say, so the walk has to run without
  // privileges for "locked" to fail at all. Files and issues are joined into one string, which is
  // checked after the call.
  const auto seen = test_support::run_unprivileged([&] {
    const auto output = walk_lint_targets(root(), root(), path_rule_engine());
    std::string text;
    for (const auto& file : output.files) text += display_path(root(), file) + ";";
    for (const auto& issue : output.issues) text += issue.path + ": " + issue.message + ";";
    return text;
  });
  ::chmod((tree_.root() / "locked").c_str(), 0700);
  // The mode is restored ahead of this check, so the tree can be removed even when the check
  // fails. The folder gives one issue, and nothing is said of "locked/inner" or its file.
  EXPECT_EQ(seen, "ok/a.py;locked: Permission denied;");
}

// The findings and issues of a run as the lines a report would print.
std::string lines(const LintOutput& output) {
  std::string text;
  for (const auto& d : output.diagnostics) {
    text +=
        d.path + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.rule + " " + d.message + "\n";
  }
  for (const auto& issue : output.issues) text += "issue " + issue.path + ": " + issue.message + "\n";
  // The count makes two runs differ when they checked different numbers of files, even if their
  // findings agree.
  return text + "checked " + std::to_string(output.files_checked) + "\n";
}

TEST_F(FileWalk, WholeEngineGivesTheSameSortedOutputAtEveryThreadCount) {
  tree_.file(".gitignore", "ignored/\n");
  tree_.file("ignored/utils.py", "");
  for (int i = 0; i < 30; ++i) {
    // 4 and 3 share no factor, so the pairs of remainders give 12 different folders. The 30 writes
    // of utils.py therefore leave 12 files: i = 0, 12 and 24 all go to pkg0/sub0.
    const std::string folder = "pkg" + std::to_string(i % 4) + "/sub" + std::to_string(i % 3);
    tree_.file(folder + "/utils.py", std::string(static_cast<std::size_t>(i), '\n'));
    // every third module calls eval for the structural rule, at a line that varies
    tree_.file(folder + "/m" + std::to_string(i) + ".py",
               std::string(static_cast<std::size_t>(i * 3), '\n') + (i % 3 == 0 ? "x = eval(y)\n" : ""));
    tree_.file(folder + "/n" + std::to_string(i) + ".ipynb", "{}");
  }
  // The length is given because a string built from the bare literal would stop at the first NUL
  // and be empty.
  tree_.file("pkg0/utils.py", std::string("\0\0", 2));  // binary: path rules only
  tree_.file("pkg0/data/table.csv", "a,b\n");
  tree_.folder("pkg1/README.py");  // a folder with a file's name
  LintEngine engine;
  using platform::toml::TomlValue;
  const NativeRuleInputs inputs{{{"pkg0", zarvek_catalog::Ecosystem::Python}, {"", zarvek_catalog::Ecosystem::Js}}};
  for (const char* id : {"no-utils", "no-notebooks", "no-artifacts-in-package", "no-tests-in-package"}) {
    engine.native_rules.push_back(make_native_rule(id, {}, inputs));
  }
  // The modules begin with 0 to 87 newlines, so limits of 20 and 60 leave files below, between and
  // above them.
  engine.native_rules.push_back(make_native_rule(
      "file-size-guard", {{"warn", TomlValue(std::int64_t{20})}, {"max", TomlValue(std::int64_t{60})}}, inputs));
  auto eval_rule = zarvek_norvel::testing::compile_rule_spec(
      {norvel_language::SupportLang::Python, "no-eval", R"j({"pattern": "eval($A)"})j", "eval of $A"});
  // The test must stop here on a failed compile, as eval_rule is dereferenced below.
  ASSERT_TRUE(eval_rule.has_value()) << eval_rule.error();
  std::vector<zarvek_norvel::CompiledNorvelRule> structural;
  structural.push_back(std::move(*eval_rule));
  engine.rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>(
      zarvek_norvel::build_norvel_rule_set(std::move(structural), zarvek_norvel::ScanSwitches{}));

  const std::string base = root();
  const auto reference_walk = walk_and_lint(engine, base, root(), platform::WorkerPool(1));
  const std::string reference = lines(reference_walk);
  // The 3 more are .gitignore, pkg0/utils.py and pkg0/data/table.csv. With no rules_of_path set,
  // files of every kind count; the ignored file and the folder named README.py do not.
  EXPECT_EQ(reference_walk.files_checked, 75u);  // 12 utils.py, 30 modules, 30 notebooks, 3 more
  // The order of the reference is checked by itself, since the comparisons below would also pass
  // if every run were unsorted in the same way.
  EXPECT_TRUE(std::is_sorted(reference_walk.diagnostics.begin(), reference_walk.diagnostics.end(),
                             [](const Diagnostic& a, const Diagnostic& b) {
                               return std::tie(a.path, a.start, a.rule) < std::tie(b.path, b.start, b.rule);
                             }));
  EXPECT_NE(reference.find("pkg0/utils.py:1:1: no-utils"), std::string::npos);
  EXPECT_EQ(reference.find("ignored/"), std::string::npos);
  EXPECT_NE(reference.find("pkg0/data/table.csv:1:1: no-artifacts-in-package"), std::string::npos);
  EXPECT_NE(reference.find("pkg3/sub0/m27.py:82:5: no-eval eval of y"), std::string::npos);
  for (const std::size_t threads : {1u, 2u, 8u}) {
    const platform::WorkerPool pool(threads);
    // Both ways into the engine must agree with the reference: walking and linting in one call,
    // and linting a list of paths that a separate walk collected.
    EXPECT_EQ(lines(walk_and_lint(engine, base, root(), pool)), reference) << threads;
    std::vector<LintPath> paths;
    for (auto& file : walk_lint_targets(root(), base, engine).files) paths.push_back({std::move(file)});
    EXPECT_EQ(lines(lint_files(engine, base, paths, pool)), reference) << threads;
  }
  // where the system refuses every thread (the walker's, the walk's and the workers'), the
  // calling thread walks and lints it all
  ::chmod(tree_.root().c_str(), 0755);
  const auto refused = test_support::run_refusing_threads([&] {
    // The pool is built inside the callback so that the start of its own threads is refused too.
    const platform::WorkerPool pool(8);
    std::vector<LintPath> paths;
    for (auto& file : walk_lint_targets(root(), base, engine).files) paths.push_back({std::move(file)});
    return lines(walk_and_lint(engine, base, root(), pool)) + lines(lint_files(engine, base, paths, pool));
  });
  EXPECT_EQ(refused, reference + reference);
}

TEST(WalkAllFiles, EveryRegularFileWithFilters) {
  TempTree tree;
  tree.file("a.txt", "");
  tree.file(".cache/c.txt", "");
  tree.file("docs/d.md", "");
  tree.file("docs/skip/e.md", "");
  tree.file("z/y.txt", "");
  const std::string folder = tree.root().string();
  // Without filters ".cache" is still skipped, while text and Markdown files are all listed,
  // relative to the walked folder.
  EXPECT_EQ(walk_all_files(folder, std::nullopt),
            (std::vector<std::string>{"a.txt", "docs/d.md", "docs/skip/e.md", "z/y.txt"}));
  AllFilesFilters filters;
  // Refusing the folder drops "docs/skip/e.md" with it, although keep_file would accept that file.
  filters.keep_entry = [](std::string_view path, bool is_folder) { return !(is_folder && path == "docs/skip"); };
  filters.keep_file = [](std::string_view path) { return !path.ends_with(".txt"); };
  EXPECT_EQ(walk_all_files(folder, filters), (std::vector<std::string>{"docs/d.md"}));
}

}  // namespace
