// Opening the folder of a write: the aimed-at folder as the system resolves it, then no link.
#include "platform/io/write_place.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace platform {

namespace {

// Makes `path` with its missing ancestors, links in it followed. Sets `made` when a folder was
// made. Something in the way that is no folder is found when the folder is opened.
std::error_code make_folders(const std::filesystem::path& path, bool& made) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    made = true;
    return {};
  }
  if (errno == EEXIST) return {};
  if (errno != ENOENT) return {errno, std::system_category()};
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty() || parent == path) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (auto error = make_folders(parent, made)) return error;
  if (::mkdir(path.c_str(), 0777) == 0) {
    made = true;
    return {};
  }
  if (errno == EEXIST) return {};
  return {errno, std::system_category()};
}

}  // namespace

std::filesystem::path WritePlace::path() const {
  if (below.empty()) return aimed;
  if (aimed.empty()) return below;
  return aimed / below;
}

std::expected<OpenedFolder, PlaceError> open_place_below(const FileDescriptor& base,
                                                         const std::filesystem::path& base_path,
                                                         const std::filesystem::path& below, bool create) {
  auto opened = open_folder_below(base, below, create);
  if (opened) return std::move(*opened);
  // The components that opened, and the one that did not.
  std::filesystem::path at = base_path;
  std::size_t left = opened.error().opened + 1;
  for (const std::filesystem::path& part : below.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (left-- == 0) break;
    at /= part;
  }
  return std::unexpected(PlaceError{opened.error().code, at});
}

std::expected<OpenedFolder, PlaceError> open_place(const WritePlace& place, bool create) {
  bool made = false;
  if (create && !place.aimed.empty()) {
    if (auto error = make_folders(place.aimed, made)) return std::unexpected(PlaceError{error, place.aimed});
  }
  auto aimed = open_folder(place.aimed);
  if (!aimed) return std::unexpected(PlaceError{aimed.error(), place.aimed});
  auto opened = open_place_below(*aimed, place.aimed, place.below, create);
  if (opened && made) opened->existed = false;
  return opened;
}

}  // namespace platform
