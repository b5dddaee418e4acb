// Opening the folder of a write: the aimed-at folder as the system resolves it, then no link.
#include "platform/io/write_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io/hand_over.hpp"

namespace platform {

namespace {

// Makes `path` with its missing ancestors, links in it followed, `path` itself with `mode` and
// the ancestors as shared folders. Sets `made` when a folder was made. Something in the way that
// is no folder is found when the folder is opened.
std::error_code make_folders(const std::filesystem::path& path, bool& made, mode_t mode = kSharedFolderMode) {
  if (::mkdir(path.c_str(), mode) == 0) {
    made = true;
    return {};
  }
  if (errno == EEXIST) return {};
  if (errno != ENOENT) return {errno, std::system_category()};
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty() || parent == path) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (auto error = make_folders(parent, made)) return error;
  if (::mkdir(path.c_str(), mode) == 0) {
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
                                                         const std::filesystem::path& below, bool create,
                                                         mode_t made_mode) {
  auto opened = open_folder_below(base, below, create, made_mode);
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

namespace {

// The aimed-at folder of `place`, made with its missing ancestors when `create` (itself with
// `mode`); `made` is set when anything was made.
std::expected<FileDescriptor, PlaceError> open_aimed(const WritePlace& place, bool create, mode_t mode, bool& made) {
  if (create && !place.aimed.empty()) {
    if (auto error = make_folders(place.aimed, made, mode)) return std::unexpected(PlaceError{error, place.aimed});
  }
  auto aimed = open_folder(place.aimed);
  if (!aimed) return std::unexpected(PlaceError{aimed.error(), place.aimed});
  return std::move(*aimed);
}

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<OpenedFolder, PlaceError> open_place(const WritePlace& place, bool create) {
  bool made = false;
  auto aimed = open_aimed(place, create, kSharedFolderMode, made);
  if (!aimed) return std::unexpected(aimed.error());
  auto opened = open_place_below(*aimed, place.aimed, place.below, create);
  if (opened && made) opened->existed = false;
  return opened;
}

ChainedError passed_over_error(PassedOver reason) {
  return ChainedError(reason == PassedOver::Writable ? "a folder on the way is writable by every user"
                                                     : "a folder on the way belongs to another user");
}

std::expected<OpenedFolder, PlaceError> open_kept_below(const FileDescriptor& base,
                                                        const std::filesystem::path& base_path,
                                                        const std::filesystem::path& below, const SearchTrust& trust,
                                                        bool create, mode_t mode) {
  OpenedFolder opened{FileDescriptor(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0)), true};
  if (!opened.fd.valid()) return std::unexpected(PlaceError{last_error(), base_path});
  std::filesystem::path at = base_path;
  for (const std::filesystem::path& part : below.relative_path()) {
    if (part.empty() || part == ".") continue;
    // nothing is made or kept in a folder of someone the trust does not admit
    struct stat holder {};
    if (::fstat(opened.fd.get(), &holder) != 0) return std::unexpected(PlaceError{last_error(), at});
    if (!trust.admits_cache_in(at.empty() ? "." : at, holder.st_uid)) {
      return std::unexpected(PlaceError{{}, at, PassedOver::Owner});
    }
    auto next = open_folder_below(opened.fd, part, create, mode);
    at /= part;
    if (!next) return std::unexpected(PlaceError{next.error().code, at});
    struct stat info {};
    if (::fstat(next->fd.get(), &info) != 0) return std::unexpected(PlaceError{last_error(), at});
    if (!trust.admits(at, info.st_uid, holder.st_uid)) return std::unexpected(PlaceError{{}, at, PassedOver::Owner});
    if (!trust.admits_kept_mode(at, info.st_mode)) return std::unexpected(PlaceError{{}, at, PassedOver::Writable});
    // made now by root in a folder of another user: theirs, as what is below it will be
    if (!next->existed && info.st_uid == ::geteuid()) {
      if (const auto heir = heir_of(opened.fd.get())) (void)give_owner(next->fd.get(), heir->owner, heir->group);
    }
    opened.fd = std::move(next->fd);
    opened.existed = opened.existed && next->existed;
  }
  return opened;
}

std::expected<OpenedFolder, PlaceError> open_kept_place(const KeptPlace& kept, bool create) {
  bool made = false;
  auto aimed = open_aimed(kept.place, create, kept.place.below.empty() ? kept.mode : kSharedFolderMode, made);
  if (!aimed) return std::unexpected(aimed.error());
  auto opened = open_kept_below(*aimed, kept.place.aimed, kept.place.below, kept.trust, create, kept.mode);
  if (opened && made) opened->existed = false;
  return opened;
}

}  // namespace platform
