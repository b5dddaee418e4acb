// Opening what a search upwards from a folder finds (a configuration file, a catalog folder,
// the `.git` that marks a repository) and judging it on what was opened, not on its path:
// the entry is held first (a file without being opened for reading, `HeldFile`), without
// following a symbolic link; its owner is then checked on the held descriptor (`SearchTrust`).
// A link is followed only when the place it leads to, as the held descriptor names it, lies
// inside the folders it may lead into, so that another user swapping a file for a link (to the
// process's environment, to a credentials file, to a named pipe whose writer waits) between a
// check and the opening can never get the link's target read or opened. A file is opened for
// reading only once it has passed.
//
// A link is never followed into a `.git` folder, whatever folders it may otherwise lead into.
//
// Absent (missing, a folder where a file is looked for) and passed over (belonging to someone
// the search does not trust) both give none: the search goes on as if the entry were not there.
// A file that is there but cannot be read is the system's error: one that is not a regular file
// (a named pipe, a socket, a device) is "not a regular file", a link that leads nowhere or into a
// loop of links the error of following it. A folder whose link leads nowhere is absent.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/io/search_trust.hpp"
#include "platform/read_file.hpp"

namespace platform {

// Why an entry that is there is not used.
struct FoundEntryError {
  // A symbolic link leading outside the folders it may lead into (or whose place cannot be
  // told): refused unread.
  bool leads_out = false;
  // A symbolic link leading into a `.git` folder: refused unread.
  bool into_git = false;
  // Otherwise the system's error: the entry is there but cannot be opened.
  std::error_code code;
};

// The folders, every link in them resolved, that a found link may lead into (never into a
// `.git` folder in them); asked only when the entry is a link.
using LinkEdges = std::function<std::vector<std::filesystem::path>()>;

// A found file, opened.
struct FoundFile {
  RegularFile file;
  bool linked = false;  // reached through a symbolic link
};

// The regular file `name` of the open folder `folder_fd`, named `path` in warnings: a
// configuration, opened to be read within `kSettingsFileLimit`.
std::expected<std::optional<FoundFile>, FoundEntryError> open_found_file(int folder_fd, std::string_view name,
                                                                         const std::filesystem::path& path,
                                                                         const SearchTrust& trust,
                                                                         const LinkEdges& edges);

// The folder `name` of the open folder `folder_fd`, opened for listing; the same rules.
std::expected<std::optional<FileDescriptor>, FoundEntryError> open_found_folder(int folder_fd, std::string_view name,
                                                                                const std::filesystem::path& path,
                                                                                const SearchTrust& trust,
                                                                                const LinkEdges& edges);

// Whether the open folder `folder_fd`, named `folder`, holds a ".git" (a folder or a file,
// through links) that `trust` admits: the mark of a repository's work tree.
bool holds_trusted_git(int folder_fd, const std::filesystem::path& folder, const SearchTrust& trust);

// The work tree of the repository that holds `folder`: the nearest folder at or above it, links
// resolved, that holds a trusted ".git"; without one, the folder itself resolved. None when the
// folder cannot be resolved.
std::optional<std::filesystem::path> repository_of(const std::filesystem::path& folder, const SearchTrust& trust);

// Why a symbolic link whose target lies at `place` (none: where it lies cannot be told) is
// refused, if it is: the place lies in none of `folders` (every link in them resolved), or lies
// in a `.git` folder inside the one that holds it.
std::optional<FoundEntryError> refused_link_place(const std::optional<std::filesystem::path>& place,
                                                  const std::vector<std::filesystem::path>& folders);

// Whether `path` lies in one of `folders` (the folder itself counts), compared as written.
bool lies_in_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

}  // namespace platform
