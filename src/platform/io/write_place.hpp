// Where a write of the program goes: the folder it was aimed at, reached as its path says, and
// a path below it that is walked without following any link. Every file the program writes is
// written in a folder opened here, by `replace_file_at` or `write_new_file_at`, so that a link
// that a repository ships can neither receive a write nor lead one out of the aimed-at folder.
// The folders that the program keeps for itself are also judged here, level by level.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/chained_error.hpp"
#include "platform/io/folder_at.hpp"
#include "platform/io/search_trust.hpp"

namespace platform {

// `aimed` is the folder a write was aimed at: one the user named (an output folder, the folder
// of a file given on the command line, a cache folder), whose links are theirs and are
// followed, or, when empty, the working folder. `below` is a relative path under it that the
// program chose or read from a repository (".zarvek/conformance/{rule}/{mode}"): each of its
// components must be a folder of its own, never a symbolic link.
struct WritePlace {
  std::filesystem::path aimed;
  std::filesystem::path below;

  // Both parts joined, as messages show the folder.
  std::filesystem::path path() const;
};

// A place that the program keeps for itself below the folder it was aimed at (a scratch or
// cache folder: ".zarvek/judge/{rule}", ".zarvek/cache", ".tolgo"). Each level of `place.below`
// that exists is used only when `trust` would keep the run's cache in the folder that holds it
// and admits its owner, and when not every user may write to it; otherwise it is passed over,
// with the trust's warning. A level that is missing is made with `mode` (the umask may only take
// bits away), with the group's access where the folder that holds it is shared with its group,
// and, when root makes it in a folder of another user, handed to that user at once (see
// `settle_made_folder`). So nobody else can rename what the run puts there, nor put something
// of theirs in its way, while every member of a group that shares the tree may use it.
//
// The first `project_levels` levels of `place.below` are folders of the project rather than the
// program's own (".zarvek", where the project's catalogs live, above ".zarvek/cache"): judged
// as every level is, but made, when missing, as a folder of the project, with
// `kProjectFolderMode` (and the group's access in a shared folder), so that keeping something
// private below them never shuts anyone out of the rest of the project.
struct KeptPlace {
  WritePlace place;
  SearchTrust trust{};
  mode_t mode = kPrivateFolderMode;
  std::size_t project_levels = 0;
};

// Why a level of a kept place was passed over.
enum class PassedOver {
  No,
  Owner,     // it belongs to someone the trust does not admit, or so does the folder that holds it
  Writable,  // every user may write to it
};

// Why a place did not open: the system's error, and the path up to the component that failed.
// ELOOP (`is_link`) means that component is a symbolic link, so `at` names the link itself. A
// level of a kept place that was passed over has no error code and names that level. A folder
// that is there but refused this process (EACCES) is `shut`, and `at` names that folder: the
// component that failed, or the folder that was to hold it.
struct PlaceError {
  std::error_code code;
  std::filesystem::path at;
  PassedOver passed_over = PassedOver::No;
  std::optional<ShutOut> shut = std::nullopt;

  bool is_link() const { return code == std::errc::too_many_symbolic_link_levels; }
};

// Why a kept place opened nothing, as the cause of a command's error: "a folder on the way
// belongs to another user" or "a folder on the way is writable by every user".
ChainedError passed_over_error(PassedOver reason);

// Whose the folder that shut this process out is, and why it did, as the cause of a command's
// error around the system's: "`{folder}` belongs to {owner} and {group}, and its mode {mode}
// does not let you in" (or "... does not let you make anything in it", "... remove anything
// from it"). `error` is `shut`.
ChainedError shut_out_error(const PlaceError& error);

// Opens the folder `below` under the open folder `base`, one component at a time and never
// through a link, made when missing with `create` (with `made_mode` before the umask);
// `base_path` names `base` in the error.
std::expected<OpenedFolder, PlaceError> open_place_below(const FileDescriptor& base,
                                                         const std::filesystem::path& base_path,
                                                         const std::filesystem::path& below, bool create,
                                                         mode_t made_mode = kSharedFolderMode);

// Opens the folder of `place`. With `create`, what is missing is made (mode 0777 under the
// umask) and settled (`settle_made_folder`): the aimed-at folder with its missing ancestors as
// its path says, then each missing component below it. `existed` is false when anything was
// made.
std::expected<OpenedFolder, PlaceError> open_place(const WritePlace& place, bool create);

// Opens the folder of the kept place `kept`, judging each level of it that exists. With
// `create`, the aimed-at folder is made as `open_place` makes it (with `kept.mode` when it is the
// kept folder itself, nothing lying below it), then each missing level below it.
std::expected<OpenedFolder, PlaceError> open_kept_place(const KeptPlace& kept, bool create);

// The same for the levels `below` under `base`, an open folder of a kept place whose path is
// `base_path`, the first `project_levels` of them folders of the project.
std::expected<OpenedFolder, PlaceError> open_kept_below(const FileDescriptor& base,
                                                        const std::filesystem::path& base_path,
                                                        const std::filesystem::path& below, const SearchTrust& trust,
                                                        bool create, mode_t mode = kPrivateFolderMode,
                                                        std::size_t project_levels = 0);

}  // namespace platform
