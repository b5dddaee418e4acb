// Root-relative paths of a run.
#include "zarvek-lint/path_frame.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-project/code_dirs.hpp"

namespace zarvek_lint {

namespace {

// The rest of `path` below the folder `root` (both lexically normal and absolute), or none
// when it does not lie there.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
  if (root == "/") return path.substr(1);
  if (path == root) return std::string_view();
  if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
    return path.substr(root.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

PathFrame path_frame_of(const std::filesystem::path& root) {
  PathFrame frame{zarvek_project::cwd_relative_to_root(root), {}};
  const auto add = [&](const std::filesystem::path& spelling) {
    std::string text = zarvek_core::lexically_normal_path(platform::utf8_lossy(spelling.native()));
    if (text.empty() || text.front() != '/') return;
    if (std::find(frame.roots.begin(), frame.roots.end(), text) == frame.roots.end()) {
      frame.roots.push_back(std::move(text));
    }
  };
  std::error_code error;
  if (const auto absolute = std::filesystem::absolute(root, error); !error) add(absolute);
  if (const auto canonical = std::filesystem::canonical(root, error); !error) add(canonical);
  return frame;
}

std::string root_relative(const PathFrame& frame, std::string_view path) {
  if (path.starts_with('/')) {
    const std::string normal = zarvek_core::lexically_normal_path(path);
    for (const std::string& root : frame.roots) {
      if (const auto rest = below(normal, root)) return std::string(*rest);
    }
    return normal;
  }
  if (!frame.cwd_prefix) return zarvek_core::lexically_normal_path(path);
  std::string joined = *frame.cwd_prefix;
  joined += '/';
  joined += path;
  // the prefix is normal already, so the join is whenever the path is and does not climb
  if (!path.empty() && zarvek_core::is_lexically_normal_path(path)) return joined;
  return zarvek_core::lexically_normal_path(joined);
}

}  // namespace zarvek_lint
