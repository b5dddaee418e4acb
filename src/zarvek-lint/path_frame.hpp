// `PathFrame`: where a run stands in its project, and the one way in which a path as the walk
// or the caller names it (relative to the working folder, or absolute) becomes the
// root-relative text that the configuration's globs, the rules of a path, the suppression
// check, extension targets and the result cache's keys take. Every such question of a run goes
// through `root_relative`, so that `gen/a.py`, `./gen/a.py`, `app/../gen/a.py`, `../proj/gen/a.py`
// and the absolute spelling of one file get the same answers, from any working folder, inside
// the root or outside it. A path is placed by its text, except in two ways. A ".." right after
// a symbolic link climbs from where the link leads, as the system climbs when it opens the
// file (`deep/../real/gen/a.py`, where `deep` leads to `ws/real`, names `ws/real/gen/a.py`).
// And an absolute path below none of the known spellings of the root is asked of the system,
// part by part: one that reaches the root, or the working folder, through a symbolic link
// (`$PWD/gen/a.py` where the shell entered the folder through a link, an editor's name of a
// file under the folder it opened) is placed as the root's or the working folder's own
// spelling would be. What the paths that a run walks or names tell of those links is learned
// once, when the frame is made, so that the paths found below them are placed by their text
// again.
//
// A plain value, copied into every callback that needs it; only read once made.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io/folder_identity.hpp"

namespace zarvek_lint {

struct PathFrame {
  // The working folder below the root, parts joined by "/"; none at the root or outside it.
  std::optional<std::string> cwd_prefix;
  // The root's absolute spellings, lexically normal: with its links resolved first, then as
  // the configuration was found when that differs. An absolute path below one of them is
  // taken relative to it.
  std::vector<std::string> roots;
  // The working folder, absolute and lexically normal, as the system names it (links
  // resolved); empty when it cannot be read, and then a relative path is taken as relative to
  // `cwd_prefix`.
  std::string cwd;
  // The root and the working folder as the system knows them, for the paths that reach them
  // through a link; none when they cannot be looked at.
  std::optional<platform::FolderIdentity> root_folder = std::nullopt;
  std::optional<platform::FolderIdentity> cwd_folder = std::nullopt;
  // Spellings of the working folder through a link that the paths the run walks or names use,
  // absolute and lexically normal.
  std::vector<std::string> cwd_links = {};
  // Folders that the run walks, or that hold files it names, which lie outside the root with no
  // link to the root, or to the working folder in it, on their way: absolute and lexically
  // normal. A walk follows no link below the folder it walks, so what it finds below one of
  // them, and below none of `roots` and `cwd_links`, is outside too, and the system is not
  // asked about each.
  std::set<std::string, std::less<>> outside = {};
  // The paths that the run walks or names, as given (no trailing "/"), that hold a ".." right
  // after a link, each with where it leads (absolute and lexically normal): a path found below
  // one of them is placed from there by its text, and the system is not asked about each.
  std::vector<std::pair<std::string, std::string>> climbed = {};
};

// The frame of a run in the project at `root`, from the process's working folder; `walked` are
// the paths that the run walks or names, whose ways to the root are looked up once here (a
// spelling of the root that one of them reaches it by becomes one of `roots`).
PathFrame path_frame_of(const std::filesystem::path& root, std::span<const std::filesystem::path> walked = {});

// The root-relative text of a path, lexically normal: a relative path is first joined to the
// working folder, and a ".." right after a link climbs from where the link leads; then a path below
// a spelling of the root loses that spelling ("" for the root itself); one whose leading part is
// the root or the working folder through a link has that part replaced by its own spelling (past a
// working folder outside the root, a longer part that is the root through a link counts as the
// root); and a path outside the root is spelled from the root with leading ".." components, so it
// stays outside (absolute as it is when the frame knows no root).
std::string root_relative(const PathFrame& frame, std::string_view path);

// An absolute path whose leading part is the working folder through a link, with that part
// spelled as the working folder is (`cwd`), so that it shows, and is walked, as the working
// folder's other paths are; any other path as it is. The rest keeps its spelling. `remembered`
// spares the questions to the system that earlier paths asked.
std::string spelled_from_working_folder(const PathFrame& frame, std::string_view path,
                                        platform::RememberedFolders* remembered = nullptr);

}  // namespace zarvek_lint
