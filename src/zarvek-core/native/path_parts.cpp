// Splitting paths for the path rules and placing a file in a code directory.
#include "zarvek-core/native/path_parts.hpp"

#include <algorithm>
#include <array>

namespace zarvek_core {

// Cuts paths into views and finds the code directory a file belongs to, without touching the file
// system. Splitting `a/b/c.py` gives the folders `a` and `b` and the file `c.py`; `/c.py` gives
// one empty folder.
PathComponents split_path_components(std::string_view path) {
  PathComponents parts;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    parts.file = path;
    return parts;
  }
  parts.file = path.substr(slash + 1);
  const std::string_view folders = path.substr(0, slash);
  std::size_t at = 0;
  while (true) {
    const std::size_t next = folders.find('/', at);
    parts.folders.push_back(folders.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return parts;
}

std::optional<std::string> lowered_extension(std::string_view name) {
  // Only the last dot counts: `x.tar.gz` gives "gz" and `.env` gives "env".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool is_test_or_doc_dir(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kNames{"test",     "tests",    "docs",      "benches",  "fixtures",
                                                          "testdata", "examples", "__tests__", "snapshots"};
  if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return true;
  return name.size() >= 6 && (name.ends_with("_tests") || name.ends_with("-tests"));
}

std::optional<ContainingCodeDir> first_code_dir_containing(std::span<const CodeDir> code_dirs, std::string_view path,
                                                           std::optional<zarvek_catalog::Ecosystem> ecosystem) {
  // Must precede the loop, where a code directory with an empty path accepts whatever reaches it.
  if (path == ".." || path.starts_with("../") || path.starts_with('/')) return std::nullopt;
  for (const CodeDir& code_dir : code_dirs) {
    if (ecosystem && code_dir.ecosystem != *ecosystem) continue;
    // List order decides, not the longest match, so directories after an empty path are not
    // reached.
    if (code_dir.path.empty()) return ContainingCodeDir{&code_dir, path};
    // The size test keeps the index in range, and the slash test makes `src` contain `src/a.py`,
    // with `a.py` as the relative path, but not `src2/a.py`.
    if (path.size() > code_dir.path.size() && path.starts_with(code_dir.path) && path[code_dir.path.size()] == '/') {
      return ContainingCodeDir{&code_dir, path.substr(code_dir.path.size() + 1)};
    }
  }
  return std::nullopt;
}

}  // namespace zarvek_core
