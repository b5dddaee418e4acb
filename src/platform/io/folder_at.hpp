// Files inside a folder that is opened once and then used by descriptor: the folder's path is
// walked one component at a time without following symbolic links, and files in it are
// created exclusively and opened without following links, so that a link planted in the
// tree cannot send a write elsewhere or a read into a device.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ownership.hpp"
#include "platform/process/child_process.hpp"

namespace platform {

struct OpenedFolder {
  FileDescriptor fd;
  bool existed = false;  // the folder was there before this call (it was not created now)
};

// The modes, before the umask, of the folders made: shared ones (an output folder, a catalog's)
// as any tool makes them; private ones, that the program keeps for itself (its scratch and cache
// folders), which only their owner may enter whatever the umask; readable ones that another tool
// reads (the judge's rubric folder), which only their owner may write to whatever the umask.
// Whatever the mode, a folder made in a folder shared with its group takes the group's access
// too (`settle_made_folder`), so others are kept out but not the group that shares the tree.
inline constexpr mode_t kSharedFolderMode = 0777;
inline constexpr mode_t kPrivateFolderMode = 0700;
inline constexpr mode_t kReadableFolderMode = 0755;
// A folder of the project that the program makes on the way to one it keeps for itself
// (".zarvek", which holds the project's catalogs, above ".zarvek/cache"): made as any tool
// makes one, that everyone the umask lets in may read, but never writable by every user,
// whatever the umask, as what the program keeps below it would be passed over then.
inline constexpr mode_t kProjectFolderMode = 0775;

// Opens the folder at `path` (relative to the working folder, or absolute), refusing every
// component that is a symbolic link (ELOOP) or not a folder (ENOTDIR). With `create`,
// missing components are made (mode 0777 before the umask; one made meanwhile by another
// process is fine). An empty path is refused (ENOENT): it names no folder.
std::expected<OpenedFolder, std::error_code> open_folder_no_follow(const std::filesystem::path& path, bool create);

// What a folder is opened for: to list its entries, or only to open and look at what it holds
// (which needs only the right to pass through it).
enum class FolderAccess { List, Search };

// Opens the folder at `path` as the system resolves it, links followed: a folder that the user
// named, whose path is theirs to choose.
std::expected<FileDescriptor, std::error_code> open_folder(const std::filesystem::path& path,
                                                           FolderAccess access = FolderAccess::List);

// A folder that is there but shut this process out (EACCES): who owns it, with its mode, and
// what it did not let this process do.
struct ShutOut {
  enum class Refused {
    Entering,  // entering it, or listing it
    Making,    // making anything in it
    Removing,  // removing anything from it
  };
  Ownership owner;
  Refused refused = Refused::Entering;
  // the folder that holds the component that failed, rather than that component
  bool holder = false;

  // What a command that was to use or make a folder on this way failed to do: "cannot create"
  // where nothing could be made, else "cannot use".
  std::string_view cannot() const { return refused == Refused::Making ? "cannot create" : "cannot use"; }
};

// Why a folder below another did not open: the error and how many leading components of the
// relative path did open (the one that failed is the next); for a refused access, the folder
// that refused it.
struct FolderBelowError {
  std::error_code code;
  std::size_t opened = 0;
  std::optional<ShutOut> shut;
};

// Opens the folder `relative` below `base` as `open_folder_no_follow` opens a path, one
// component at a time and never through a link, a missing one made with `made_mode` before
// the umask and settled (`settle_made_folder`) as soon as it is made; an empty path opens
// `base` itself again.
std::expected<OpenedFolder, FolderBelowError> open_folder_below(const FileDescriptor& base,
                                                                const std::filesystem::path& relative, bool create,
                                                                mode_t made_mode = kSharedFolderMode);

// Makes the folder `name` in `folder` with `mode` before the umask, opens it without following
// a link and settles it. Fails with EEXIST when anything of that name is there already: the
// folder opened is one made here, never one that another process put in its place first.
std::expected<FileDescriptor, std::error_code> make_folder_at(const FileDescriptor& folder, std::string_view name,
                                                              mode_t mode);

// Settles the folder `made` that this process has just made in the open folder `holder`, before
// anything is put in it. In a folder shared with its group (`Ownership::shared_with_group`,
// whose group the system has given it) it gets the access that `holder` gives its group,
// whatever the umask, so that every member may use and empty what another made; and it goes at
// once to the heir of `holder` (`hand_over_made`): no ending of this process, however abrupt,
// leaves it root's in a folder of another user.
void settle_made_folder(const FileDescriptor& holder, const FileDescriptor& made);

// The permission bits a written file may get: read, write and run for each class. A mode
// with set-user-id, set-group-id or sticky bits (a fixture's, a replaced file's) gives the
// others only: a file that this process writes as another user must never run as that user.
inline constexpr std::filesystem::perms kWrittenPermissions = std::filesystem::perms::all;

// The permission bits a file of a folder that the program keeps for itself may get: no write
// bit for the group or for others, whatever the mode asked, kept or left by the umask.
inline constexpr std::filesystem::perms kKeptFilePermissions =
    kWrittenPermissions & ~(std::filesystem::perms::group_write | std::filesystem::perms::others_write);

// Creates the file `name` in `folder` with `bytes`; fails with EEXIST when any entry of that
// name exists, a link included. A file that cannot be written whole is removed again. Its
// permissions are 0666 under the umask, or exactly `mode` (within `kWrittenPermissions`)
// when it is given. Made by root in a folder of another user, it is theirs, with the folder's
// group, before anything is written to it (see hand_over.hpp).
std::expected<void, std::error_code> write_new_file_at(const FileDescriptor& folder, std::string_view name,
                                                       std::string_view bytes,
                                                       std::optional<std::filesystem::perms> mode = std::nullopt);

// The attributes of a regular file that a new one may take over when it replaces it.
struct FileAttributes {
  std::filesystem::perms mode;  // within `kWrittenPermissions`
  uid_t owner;
  gid_t group;
  nlink_t links;  // the names it has
};

// The attributes of the regular file `name` of `folder`; none when it is anything else (a
// link is not followed) or cannot be looked at.
std::optional<FileAttributes> attributes_at(const FileDescriptor& folder, std::string_view name);

// Writes `bytes` as the file `name` of `folder` through a new file beside it that is then
// renamed over `name`: readers see the old file or the new one, never a part, and whatever
// stood at `name` (a link included) is replaced, not written through. On failure the new file
// is removed and `name` is left as it was, and so it is when SIGINT, SIGTERM or SIGHUP ends
// the process meanwhile. The new file is "{name}.{process id}.{count}.tmp".
//
// The new file is made as `write_new_file_at` makes one: it is given, as made there, to the
// owner of `folder` when this process is root and `folder` another user's (so that a file that
// root replaces in a user's checkout is the user's to read and write), and gets exactly `mode`
// when it is given, else 0666 under the umask. Only the permission bits and the group of the
// file it replaces are kept, as if its text alone had been replaced, and only when that file is
// the new one's owner's own, with no other name: what is linked in from elsewhere (a file of
// another user, with its mode, under a second name that the checkout's owner made) lends the new
// file nothing, neither its owner nor its mode.
std::expected<void, std::error_code> replace_file_at(const FileDescriptor& folder, std::string_view name,
                                                     std::string_view bytes,
                                                     std::optional<std::filesystem::perms> mode = std::nullopt);

// The same two writes for a file of a folder that the program keeps for itself (a scratch or
// cache folder): its permission bits are kept within `kKeptFilePermissions`, and, in a folder
// shared with its group, it is readable by that group, so that every member may read what
// another wrote (and replace it, which needs only the folder's write bit).
std::expected<void, std::error_code> write_new_kept_file_at(const FileDescriptor& folder, std::string_view name,
                                                            std::string_view bytes,
                                                            std::optional<std::filesystem::perms> mode = std::nullopt);
std::expected<void, std::error_code> replace_kept_file_at(const FileDescriptor& folder, std::string_view name,
                                                          std::string_view bytes,
                                                          std::optional<std::filesystem::perms> mode = std::nullopt);

// Removes the new files that `replace_file_at` of `name` left in `folder` when their process
// was ended before it could remove them (a kill that no handler sees, a crash, a power cut):
// those whose process is gone, and, since a process id is used again and the processes of
// another machine sharing the folder cannot be seen, those older than an hour. The files of
// running processes, this one's included, stay.
void remove_stale_temporaries_at(const FileDescriptor& folder, std::string_view name);

// Renames `from` over `to` in one step, both in `folder`; a link at `to` is replaced, not followed.
std::expected<void, std::error_code> rename_at(const FileDescriptor& folder, std::string_view from,
                                               std::string_view to);

// The names of the entries of `folder`, "." and ".." left out, in no particular order.
std::expected<std::vector<std::string>, std::error_code> entry_names_at(const FileDescriptor& folder);

// Removes the entry `name` of `folder` (not a folder); errors are ignored.
void remove_at(const FileDescriptor& folder, std::string_view name);

// Why a tree was not removed whole: the system's error and the entry it came from, as a path
// below the folder given (the tree's own name first); for a refused access, the folder that
// refused it: the entry, a folder that could not be entered or listed, or the folder that holds
// it, which let nothing be removed from it.
struct RemoveError {
  std::error_code code;
  std::filesystem::path at;
  std::optional<ShutOut> shut;
};

// Removes the entry `name` of `folder` and, when it is a folder, everything in it first. A link
// is removed itself, never followed, at any depth. Nothing there is nothing to do.
std::expected<void, RemoveError> remove_tree_at(const FileDescriptor& folder, std::string_view name);

}  // namespace platform
