// What the path rules read of a path: components, lowered extensions, test and documentation
// folder names, and the containing code directory.
#include "zarvek-core/native/path_parts.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_core;
using zarvek_catalog::Ecosystem;

// The text after the last "/" is the file and each piece before it is a folder. Empty pieces are
// kept, not merged: "a//b" has the folders "a" and "", a leading "/" gives an empty first folder,
// and "dir/" has an empty file name.
TEST(SplitPathComponents, Table) {
  struct Case {
    const char* path;
    std::vector<std::string_view> folders;
    std::string_view file;
  };
  const Case cases[] = {
      {"a.py", {}, "a.py"},         {"src/pkg/a.py", {"src", "pkg"}, "a.py"},
      {"/abs/a", {"", "abs"}, "a"}, {"dir/", {"dir"}, ""},
      {"a//b", {"a", ""}, "b"},     {"", {}, ""},
  };
  for (const auto& c : cases) {
    const auto parts = split_path_components(c.path);
    EXPECT_EQ(parts.folders, c.folders) << c.path;
    EXPECT_EQ(parts.file, c.file) << c.path;
  }
}

TEST(LoweredExtension, Table) {
  // Only ASCII letters are lowered: the two bytes of a capital E with an acute accent come back
  // unchanged. A name that is nothing but a dot and text, such as ".ipynb", has an extension,
  // while "a." has none.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a.PY", "py"},       {"model.ONNX", "onnx"}, {"a.tar.Gz", "gz"},         {"Makefile", std::nullopt},
      {"a.", std::nullopt}, {".ipynb", "ipynb"},    {"x.\xC3\x89", "\xC3\x89"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(lowered_extension(name), extension) << name;
}

TEST(IsTestOrDocDir, Table) {
  // Besides the fixed names, an ending of "_tests" or "-tests" is enough, even with nothing before
  // it. The separator is required, so "unittests" is not a test folder, and the comparison is
  // case-sensitive.
  const std::pair<const char*, bool> cases[] = {
      {"test", true},      {"tests", true},     {"docs", true},      {"benches", true},    {"fixtures", true},
      {"testdata", true},  {"examples", true},  {"__tests__", true}, {"snapshots", true},  {"unit_tests", true},
      {"e2e-tests", true}, {"_tests", true},    {"-tests", true},    {"Tests", false},     {"doc", false},
      {"example", false},  {"x_tests2", false}, {"tests_x", false},  {"unittests", false}, {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_test_or_doc_dir(name), expected) << name;
}

TEST(FirstCodeDirContaining, Table) {
  const std::vector<CodeDir> dirs{{"web", Ecosystem::Js}, {"src", Ecosystem::Python}, {"src/pkg", Ecosystem::Python}};
  // Without an ecosystem, directories of all ecosystems are candidates. A row without a dir
  // expects no match, and its relative path is not compared.
  struct Case {
    const char* path;
    std::optional<Ecosystem> ecosystem;
    std::optional<std::string> dir;
    std::string_view relative;
  };
  const Case cases[] = {
      {"src/pkg/a.py", std::nullopt, "src", "pkg/a.py"},  // the first in list order decides
      {"web/a.js", std::nullopt, "web", "a.js"},
      {"web/a.js", Ecosystem::Python, std::nullopt, ""},  // other ecosystems are passed over
      {"srcx/a.py", std::nullopt, std::nullopt, ""},      // a name prefix is not containment
      {"src", std::nullopt, std::nullopt, ""},            // the folder itself holds no file of it
      {"a.py", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto found = first_code_dir_containing(dirs, c.path, c.ecosystem);
    ASSERT_EQ(found.has_value(), c.dir.has_value()) << c.path;
    if (!found) continue;
    EXPECT_EQ(found->code_dir->path, *c.dir) << c.path;
    EXPECT_EQ(found->relative, c.relative) << c.path;
  }
  // An empty directory path contains the file and leaves its path uncut.
  const std::vector<CodeDir> everything{{"", Ecosystem::Go}};
  const auto found = first_code_dir_containing(everything, "any/file.go");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->relative, "any/file.go");
}

}  // namespace
