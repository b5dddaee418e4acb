// Where a write of the program goes: the folder it was aimed at, reached as its path says, and
// a path below it that is walked without following any link. Every file the program writes is
// written in a folder opened here, by `replace_file_at` or `write_new_file_at`, so that a link
// that a repository ships can neither receive a write nor lead one out of the aimed-at folder.
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

#include "platform/io/folder_at.hpp"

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

// Why a place did not open: the system's error, and the path up to the component that failed.
// ELOOP (`is_link`) means that component is a symbolic link, so `at` names the link itself.
struct PlaceError {
  std::error_code code;
  std::filesystem::path at;

  bool is_link() const { return code == std::errc::too_many_symbolic_link_levels; }
};

// Opens the folder `below` under the open folder `base`, one component at a time and never
// through a link, made when missing with `create`; `base_path` names `base` in the error.
std::expected<OpenedFolder, PlaceError> open_place_below(const FileDescriptor& base,
                                                         const std::filesystem::path& base_path,
                                                         const std::filesystem::path& below, bool create);

// Opens the folder of `place`. With `create`, what is missing is made (mode 0777 under the
// umask): the aimed-at folder with its missing ancestors as its path says, then each missing
// component below it. `existed` is false when anything was made.
std::expected<OpenedFolder, PlaceError> open_place(const WritePlace& place, bool create);

}  // namespace platform
