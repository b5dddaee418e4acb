// Code directories: where a project keeps its importable code, each folder with its ecosystem.
// They come from the configuration's `code-dirs` table, or are detected from marker files
// (`pyproject.toml`, `package.json`, `Cargo.toml`, `go.mod`, the Gradle and Maven files) in the
// root and the folders up to two levels below it. Detection reads folder listings and the
// metadata of a few named paths, never a file's content; each level's folders are listed in
// parallel on at most 8 scoped threads, and the result is the same as a sequential search.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_records.hpp"
#include "zarvek-core/code_dir.hpp"

namespace zarvek_project {

using zarvek_catalog::Ecosystem;

// "python", "js", "rust", "go", "jvm".
std::string_view ecosystem_name(Ecosystem ecosystem);

using zarvek_core::CodeDir;

// The order of code directories: by path, byte by byte (a prefix first), then by ecosystem in declaration order.
bool code_dir_before(const CodeDir& a, const CodeDir& b);

// "[CodeDir { path: \"src\", ecosystem: Python }, …]", the path quoted and escaped; "[]" when
// empty. Enters the lint configuration's fingerprint.
std::string debug_code_dirs(std::span<const CodeDir> code_dirs);

// The names of a folder's files and sub-folders, each in listing order; none when the folder
// cannot be listed. Entries that cannot be read or whose names are not UTF-8 are left out; a
// symbolic link counts as a file, so a link to a folder is never searched.
struct FolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};
std::optional<FolderEntries> list_code_dir_entries(const std::filesystem::path& folder);

// Appends the relative path of every sub-folder of `folder` (relative to `root`) that holds a
// regular file `__init__.py` (links followed), leaving out "src", "test", "tests", "docs",
// "scripts", "examples", "fixtures" and "benchmarks".
void find_python_packages(const std::filesystem::path& root, std::string_view folder,
                          std::span<const std::string> sub_folders, std::vector<std::string>& packages);

// What one search shares with all its threads, read-only.
struct CodeDirSearch {
  std::filesystem::path root;
  int level = 0;  // 0 for the root
};

// The code directories found in one folder and the sub-folders to examine at the next level.
struct FolderFindings {
  std::vector<CodeDir> code_dirs;
  std::vector<std::string> next_folders;
};
FolderFindings detect_code_dirs(const CodeDirSearch& search, std::string_view folder);

// The sorted code directories relative to `root`: the `code-dirs` table's when the
// configuration has one (even empty; keys that name no ecosystem are skipped), else detected
// on at most min(`processors`, folders of a level, 8) threads. Never fails.
std::vector<CodeDir> find_code_dirs(const zarvek_config::Config& config, const std::filesystem::path& root,
                                    std::size_t processors);

// The working folder below `root` ("a/b"), or none when it is the root, lies outside it, or
// either cannot be resolved.
std::optional<std::string> cwd_relative_to_root(const std::filesystem::path& root);

}  // namespace zarvek_project
