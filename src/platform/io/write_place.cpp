// Opening the folder of a write: the aimed-at folder as the system resolves it, then no link.
#include "platform/io/write_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/io/search_trust.hpp"
#include "platform/reader/shown_path.hpp"

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Makes the folder `path`, links in it followed, with `mode`, and settles it in the folder that
// it was made in: the one its ".." names once it is there.
bool make_folder(const std::filesystem::path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) return false;
  const FileDescriptor made(open_retrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made.valid()) return true;
  const FileDescriptor holder(open_retrying(made.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (holder.valid()) settle_made_folder(holder, made);
  return true;
}

// Who shut this process out at `path`, after `refused` was refused there: `path` itself when it
// was to be entered and can be looked at, else the folder above it, which `at` then names.
std::optional<ShutOut> shut_out_at(std::filesystem::path& at, ShutOut::Refused refused) {
  struct stat info {};
  if (refused == ShutOut::Refused::Entering && ::stat(at.empty() ? "." : at.c_str(), &info) == 0) {
    return ShutOut{Ownership::of(info), refused, false};
  }
  at = at.parent_path();
  if (::stat(at.empty() ? "." : at.c_str(), &info) != 0) return std::nullopt;
  return ShutOut{Ownership::of(info), refused, true};
}

PlaceError path_error(std::error_code code, std::filesystem::path at, ShutOut::Refused refused) {
  PlaceError error{code, at};
  if (code == std::errc::permission_denied) error.shut = shut_out_at(error.at, refused);
  return error;
}

// Makes `path` with its missing ancestors, links in it followed, `path` itself with `mode` and
// the ancestors as shared folders. Sets `made` when a folder was made. Something in the way that
// is no folder is found when the folder is opened.
std::optional<PlaceError> make_folders(const std::filesystem::path& path, bool& made, mode_t mode = kSharedFolderMode) {
  if (make_folder(path, mode)) {
    made = true;
    return std::nullopt;
  }
  if (errno == EEXIST) return std::nullopt;
  if (errno != ENOENT) return path_error(last_error(), path, ShutOut::Refused::Making);
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty() || parent == path) {
    return PlaceError{std::make_error_code(std::errc::no_such_file_or_directory), path};
  }
  if (auto error = make_folders(parent, made)) return error;
  if (make_folder(path, mode)) {
    made = true;
    return std::nullopt;
  }
  if (errno == EEXIST) return std::nullopt;
  return path_error(last_error(), path, ShutOut::Refused::Making);
}

// The error of a component below an open folder, whose path up to that component is `at`.
PlaceError below_error(const FolderBelowError& failed, std::filesystem::path at) {
  PlaceError error{failed.code, std::move(at), PassedOver::No, failed.shut};
  if (failed.shut && failed.shut->holder) error.at = error.at.parent_path();
  return error;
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
  return std::unexpected(below_error(opened.error(), at));
}

namespace {

std::string_view refused_text(ShutOut::Refused refused) {
  switch (refused) {
    case ShutOut::Refused::Entering: return "in";
    case ShutOut::Refused::Making: return "make anything in it";
    case ShutOut::Refused::Removing: return "remove anything from it";
  }
  return "in";
}

}  // namespace

ChainedError shut_out_error(const PlaceError& error) {
  const ShutOut& shut = *error.shut;
  const std::filesystem::path shown = error.at.empty() ? std::filesystem::path(".") : error.at;
  return ChainedError(error.code.message())
      .wrap(fmt::format("`{}` belongs to {} and {}, and its mode {:04o} does not let you {}", reader::shown_path(shown),
                        owner_text(shut.owner.user), group_text(shut.owner.group), shut.owner.mode & 07777,
                        refused_text(shut.refused)));
}

namespace {

// The aimed-at folder of `place`, made with its missing ancestors when `create` (itself with
// `mode`); `made` is set when anything was made.
std::expected<FileDescriptor, PlaceError> open_aimed(const WritePlace& place, bool create, mode_t mode, bool& made) {
  if (create && !place.aimed.empty()) {
    if (auto error = make_folders(place.aimed, made, mode)) return std::unexpected(std::move(*error));
  }
  auto aimed = open_folder(place.aimed);
  if (!aimed) return std::unexpected(path_error(aimed.error(), place.aimed, ShutOut::Refused::Entering));
  return std::move(*aimed);
}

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
                                                        bool create, mode_t mode, std::size_t project_levels) {
  OpenedFolder opened{FileDescriptor(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0)), true};
  if (!opened.fd.valid()) return std::unexpected(PlaceError{last_error(), base_path});
  std::filesystem::path at = base_path;
  std::size_t level = 0;
  for (const std::filesystem::path& part : below.relative_path()) {
    if (part.empty() || part == ".") continue;
    const mode_t made_mode = level++ < project_levels ? kProjectFolderMode : mode;
    // nothing is made or kept in a folder of someone the trust does not admit
    struct stat held {};
    if (::fstat(opened.fd.get(), &held) != 0) return std::unexpected(PlaceError{last_error(), at});
    const Ownership holder = Ownership::of(held);
    if (!trust.admits_cache_in(at.empty() ? "." : at, holder)) {
      return std::unexpected(PlaceError{{}, at, PassedOver::Owner});
    }
    auto next = open_folder_below(opened.fd, part, create, made_mode);
    at /= part;
    if (!next) return std::unexpected(below_error(next.error(), at));
    struct stat info {};
    if (::fstat(next->fd.get(), &info) != 0) return std::unexpected(PlaceError{last_error(), at});
    if (!trust.admits(at, Ownership::of(info), holder)) return std::unexpected(PlaceError{{}, at, PassedOver::Owner});
    if (!trust.admits_kept_mode(at, info.st_mode)) return std::unexpected(PlaceError{{}, at, PassedOver::Writable});
    opened.fd = std::move(next->fd);
    opened.existed = opened.existed && next->existed;
  }
  return opened;
}

std::expected<OpenedFolder, PlaceError> open_kept_place(const KeptPlace& kept, bool create) {
  bool made = false;
  auto aimed = open_aimed(kept.place, create, kept.place.below.empty() ? kept.mode : kSharedFolderMode, made);
  if (!aimed) return std::unexpected(aimed.error());
  auto opened =
      open_kept_below(*aimed, kept.place.aimed, kept.place.below, kept.trust, create, kept.mode, kept.project_levels);
  if (opened && made) opened->existed = false;
  return opened;
}

}  // namespace platform
