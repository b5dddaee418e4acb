// Root-relative paths of a run.
#include "zarvek-lint/path_frame.hpp"

#include <algorithm>

#include "platform/io/folder_identity.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-project/code_dirs.hpp"

namespace zarvek_lint {

namespace {

// A path with its spelling settled as the file is read: a ".." right after a link climbs from
// where the link leads, any other by the text.
std::string normal_as_read(std::string_view path) {
  return zarvek_core::lexically_normal_path(platform::climbed_as_read(path));
}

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

// `path` spelled from the folder `base` (both lexically normal and absolute): ".." for each
// part of the base that the path does not share, then the rest of the path.
std::string spelled_from(std::string_view base, std::string_view path) {
  std::size_t shared = 0;  // the length of the common folder, its "/" not counted
  for (std::size_t i = 1; i <= std::min(base.size(), path.size()); ++i) {
    const bool base_ends = i == base.size() || base[i] == '/';
    const bool path_ends = i == path.size() || path[i] == '/';
    if (base_ends && path_ends) shared = i;
    if (i == base.size() || i == path.size() || base[i] != path[i]) break;
  }
  std::string out;
  for (std::size_t i = shared; i < base.size(); ++i) {
    if (base[i] == '/') out += out.empty() ? ".." : "/..";
  }
  const std::string_view rest = path.substr(std::min(path.size(), shared + 1));
  if (!rest.empty()) {
    if (!out.empty()) out += '/';
    out.append(rest);
  }
  return out;
}

// The rest of a lexically normal absolute path below a spelling of the root.
std::optional<std::string_view> below_a_root(const PathFrame& frame, std::string_view normal) {
  for (const std::string& root : frame.roots) {
    if (const auto rest = below(normal, root)) return rest;
  }
  return std::nullopt;
}

// `spelling` followed by the rest of a path ("" adds nothing).
std::string joined_below(std::string_view spelling, std::string_view rest) {
  std::string joined(spelling);
  if (!rest.empty()) {
    if (!joined.ends_with('/')) joined += '/';
    joined.append(rest);
  }
  return joined;
}

// Whether the working folder lies in the root (at it, or below it).
bool cwd_in_root(const PathFrame& frame) {
  return frame.cwd_prefix || (!frame.roots.empty() && frame.cwd == frame.roots.front());
}

// The shortest leading part of a lexically normal absolute path that is the root or the
// working folder: which, and where the rest of the path starts. A working folder outside the
// root names the root only through a longer part (`link/gen/a.py` from the folder above the
// root that holds `link`), so past such a working folder the root is looked for further on.
// A working folder in the root is never passed over: what lies below it is placed as its
// relative spelling is, by text.
struct LinkedPart {
  bool root = false;
  std::size_t rest = 0;
};
std::optional<LinkedPart> linked_part(const PathFrame& frame, std::string_view normal,
                                      platform::RememberedFolders* remembered = nullptr) {
  platform::FolderIdentity folders[2];
  std::size_t count = 0;
  const bool with_root = frame.root_folder && !frame.roots.empty();
  if (with_root) folders[count++] = *frame.root_folder;
  if (frame.cwd_folder && !frame.cwd.empty()) folders[count++] = *frame.cwd_folder;
  platform::RememberedFolders asked;  // the second look asks again of no part
  if (remembered == nullptr) remembered = &asked;
  const auto leading = platform::leading_folder(normal, std::span(folders, count), remembered);
  if (!leading) return std::nullopt;
  const bool root = with_root && leading->folder == 0;
  if (!root && with_root && !cwd_in_root(frame)) {
    if (const auto further = platform::leading_folder(normal, std::span(folders, 1), remembered)) {
      return LinkedPart{true, further->rest};
    }
  }
  return LinkedPart{root, leading->rest};
}

// A lexically normal absolute path whose leading part is the root or the working folder
// through a link, with that part replaced by their own spelling; none for any other path.
std::optional<std::string> through_link(const PathFrame& frame, std::string_view normal) {
  const auto part = linked_part(frame, normal);
  if (!part) return std::nullopt;
  return joined_below(part->root ? frame.roots.front() : frame.cwd, normal.substr(part->rest));
}

// Whether a lexically normal absolute path lies in one of the frame's `outside` folders.
bool known_outside(const PathFrame& frame, std::string_view normal) {
  if (frame.outside.empty()) return false;
  for (std::size_t end = normal.size(); end != std::string_view::npos && end > 0; end = normal.rfind('/', end - 1)) {
    if (frame.outside.contains(normal.substr(0, end))) return true;
  }
  return frame.outside.contains("/");
}

// The root-relative text of a lexically normal absolute path.
std::string from_absolute(const PathFrame& frame, std::string normal) {
  if (const auto rest = below_a_root(frame, normal)) return std::string(*rest);
  if (frame.roots.empty()) return normal;
  std::optional<std::string> spelled;
  for (const std::string& link : frame.cwd_links) {
    if (const auto rest = below(normal, link)) {
      spelled = joined_below(frame.cwd, *rest);
      break;
    }
  }
  if (!spelled && !known_outside(frame, normal)) spelled = through_link(frame, normal);
  if (spelled) {
    if (const auto rest = below_a_root(frame, *spelled)) return std::string(*rest);
    normal = std::move(*spelled);  // the working folder outside the root
  }
  return spelled_from(frame.roots.front(), normal);
}

std::string normal_absolute(const std::filesystem::path& path) {
  std::string text = normal_as_read(platform::utf8_lossy(path.native()));
  return text.starts_with('/') ? text : std::string();
}

}  // namespace

PathFrame path_frame_of(const std::filesystem::path& root, std::span<const std::filesystem::path> walked) {
  PathFrame frame;
  frame.cwd_prefix = zarvek_project::cwd_relative_to_root(root);
  const auto add = [&](const std::filesystem::path& spelling) {
    std::string text = normal_absolute(spelling);
    if (text.empty()) return;
    if (std::find(frame.roots.begin(), frame.roots.end(), text) == frame.roots.end()) {
      frame.roots.push_back(std::move(text));
    }
  };
  std::error_code error;
  if (const auto canonical = std::filesystem::canonical(root, error); !error) add(canonical);
  if (const auto absolute = std::filesystem::absolute(root, error); !error) add(absolute);
  if (const auto cwd = std::filesystem::current_path(error); !error) frame.cwd = normal_absolute(cwd);
  frame.root_folder = platform::folder_identity(root);
  if (!frame.cwd.empty()) frame.cwd_folder = platform::folder_identity(frame.cwd);
  // What the walks will ask of the paths below each walked folder is asked of it once here.
  platform::RememberedFolders remembered;
  for (const auto& given : walked) {
    const std::string text = platform::utf8_lossy(given.native());
    if (!text.starts_with('/') && frame.cwd.empty()) continue;
    const std::string absolute = text.starts_with('/') ? text : joined_below(frame.cwd, text);
    const std::string normal = normal_as_read(absolute);
    if (normal != zarvek_core::lexically_normal_path(absolute)) {
      const std::size_t end = text.find_last_not_of('/');
      frame.climbed.emplace_back(text.substr(0, end == std::string::npos ? 0 : end + 1), normal);
    }
    if (frame.roots.empty() || below_a_root(frame, normal)) continue;
    const auto part = linked_part(frame, normal, &remembered);
    if (part) {
      const std::string linked = normal.substr(0, part->rest == normal.size() ? normal.size() : part->rest - 1);
      if (part->root) {
        add(linked);
        continue;
      }
      if (!linked.empty() &&
          std::find(frame.cwd_links.begin(), frame.cwd_links.end(), linked) == frame.cwd_links.end()) {
        frame.cwd_links.push_back(linked);
      }
      if (cwd_in_root(frame)) continue;
    }
    // outside the root: the folder walked, or the one that holds the named file; the lint
    // command walks and names what lies in the working folder by its own spelling
    std::string folder = part ? joined_below(frame.cwd, std::string_view(normal).substr(part->rest)) : normal;
    if (!remembered.identity(folder)) folder = zarvek_core::lexically_normal_path(folder + "/..");
    if (!folder.empty()) frame.outside.insert(std::move(folder));
  }
  return frame;
}

std::string root_relative(const PathFrame& frame, std::string_view path) {
  for (const auto& [spelling, place] : frame.climbed) {
    if (!path.starts_with(spelling)) continue;
    const std::string_view rest = path.substr(spelling.size());
    if (rest.empty()) return from_absolute(frame, place);
    if (rest.front() == '/' && zarvek_core::is_lexically_normal_path(rest.substr(1))) {
      return from_absolute(frame, joined_below(place, rest.substr(1)));
    }
  }
  if (path.starts_with('/')) return from_absolute(frame, normal_as_read(path));
  // the usual case: a path below a working folder in the root, spelled plainly
  if ((frame.cwd.empty() || cwd_in_root(frame)) && !path.empty() && zarvek_core::is_lexically_normal_path(path)) {
    if (!frame.cwd_prefix) return std::string(path);
    std::string joined = *frame.cwd_prefix;
    joined += '/';
    joined += path;
    return joined;
  }
  if (frame.cwd.empty()) {
    // the system still knows the working folder it reads a relative path from
    const std::string climbed = platform::climbed_as_read(path);
    if (climbed.starts_with('/')) return from_absolute(frame, zarvek_core::lexically_normal_path(climbed));
    if (!frame.cwd_prefix) return zarvek_core::lexically_normal_path(climbed);
    return zarvek_core::lexically_normal_path(*frame.cwd_prefix + "/" + climbed);
  }
  return from_absolute(frame, normal_as_read(joined_below(frame.cwd, path)));
}

std::string spelled_from_working_folder(const PathFrame& frame, std::string_view path,
                                        platform::RememberedFolders* remembered) {
  if (!path.starts_with('/') || frame.cwd.empty() || !frame.cwd_folder) return std::string(path);
  if (below(zarvek_core::lexically_normal_path(path), frame.cwd)) return std::string(path);
  const platform::FolderIdentity folders[] = {*frame.cwd_folder};
  const auto leading = platform::leading_folder(path, folders, remembered);
  if (!leading) return std::string(path);
  return joined_below(frame.cwd, path.substr(leading->rest));
}

}  // namespace zarvek_lint
