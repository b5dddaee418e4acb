// `PathFrame`: where a run stands in its project, and the one way in which a path as the walk
// or the caller names it (relative to the working folder, or absolute) becomes the
// root-relative text that the configuration's globs and the rules of a path take. Every glob
// question of a run goes through `root_relative`, so that `gen/a.py`, `./gen/a.py`,
// `app/../gen/a.py` and the absolute spelling of one file get the same answers.
//
// A plain value, copied into every callback that needs it; only read once made.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvek_lint {

struct PathFrame {
  // The working folder below the root, parts joined by "/"; none at the root or outside it.
  std::optional<std::string> cwd_prefix;
  // The root's absolute spellings, lexically normal: as the configuration was found and with
  // its links resolved (one entry when both are the same). An absolute path below one of them
  // is taken relative to it.
  std::vector<std::string> roots;
};

// The frame of a run in the project at `root`, from the process's working folder.
PathFrame path_frame_of(const std::filesystem::path& root);

// The root-relative text of a path, lexically normal: an absolute path below a spelling of the
// root loses that spelling ("" for the root itself) and any other absolute path stays
// absolute; a relative path is joined to `cwd_prefix` when there is one. A path that leaves
// the root after normalising keeps its leading ".." components and so stays outside.
std::string root_relative(const PathFrame& frame, std::string_view path);

}  // namespace zarvek_lint
