// What the path rules read of a path: folder names and file name, extensions, the test and
// documentation folder names, and the code directory that contains a file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-core/code_dir.hpp"

namespace zarvek_core {

struct PathComponents {
  std::vector<std::string_view> folders;  // the pieces before the last "/", split at every "/"
  std::string_view file;                  // the text after the last "/", or the whole path
};

// Views into `path`, which must outlive the result.
PathComponents split_path_components(std::string_view path);

// The text after the last "." with ASCII capitals made small; none when there is no "." or
// nothing follows the last one.
std::optional<std::string> lowered_extension(std::string_view name);

// "test", "tests", "docs", "benches", "fixtures", "testdata", "examples", "__tests__",
// "snapshots", and any name of at least six characters ending in "_tests" or "-tests".
bool is_test_or_doc_dir(std::string_view name);

// The first code directory, in list order, that contains `path` (root-relative: its path is
// empty, or `path` begins with it and "/"), taking only those of `ecosystem` when one is given;
// and `path` relative to it. A path that leaves the root (one beginning with ".." or "/") lies
// in none, not even in the root as a code directory.
struct ContainingCodeDir {
  const CodeDir* code_dir;
  std::string_view relative;
};
std::optional<ContainingCodeDir> first_code_dir_containing(
    std::span<const CodeDir> code_dirs, std::string_view path,
    std::optional<zarvek_catalog::Ecosystem> ecosystem = std::nullopt);

}  // namespace zarvek_core
