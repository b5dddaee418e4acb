// The one reader of the files that a repository ships: catalog and family files, rule
// documents, READMEs, release histories, fixtures and their `expected.json`, an agents file,
// a tool's configuration that an external rule looks for. Their folder is opened once; every
// file and folder below it is then opened from that descriptor one name at a time, never by a
// path looked up again.
//
// The link rule. A name below the folder that is a symbolic link is followed only when what it
// leads to, judged on the opened descriptor (where the system says the open file or folder
// lies), lies within the tree's bounds and in no `.git` folder inside them; otherwise it is
// refused unread. The bounds are the tree's own folder and the folders it is opened with (the
// checkout, every link in them resolved). So a link planted in a repository (to the
// repository's `.git/config` with a token in a remote address, to `/proc/self/environ`, to a
// file of another checkout) cannot bring another file's bytes into the program's output, and
// a link swapped in between a look at a path and its opening changes nothing: nothing is
// judged by its path. A link that stays inside the checkout (a fixture that links to a shared
// file of its rule, a catalog folder linked from elsewhere in the repository) is followed.
//
// Everything reached through a link, or below a tree whose own folder was reached through one,
// is marked `linked`: it may be any file of the repository, so a problem in it is told by its
// place alone (`platform::reader::linked_file_problem`), never by its text.
//
// Ownership and threads: a tree owns the descriptor of its folder and is move-only. It is only
// read after opening; its calls open descriptors of their own, so one tree may be read from
// several threads at once.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/io/folder_identity.hpp"
#include "platform/read_file.hpp"

namespace platform {

// Where the links of a tree may lead besides its own folder, and how a refusal names it all
// ("the catalog and the project").
struct TreeBounds {
  std::vector<std::filesystem::path> also_within;
  std::string name;
};

// Why an entry below a tree was not read.
struct TreeReadError {
  enum class Kind {
    System,    // the system's error, or the file reader's (not a regular file, too large)
    LeadsOut,  // a symbolic link that leads out of the bounds, or whose place cannot be told
    IntoGit,   // a symbolic link that leads into a `.git` folder
  };
  Kind kind = Kind::System;
  std::error_code code;      // for System
  std::filesystem::path at;  // as messages show it: the refused link, or the entry that failed
  std::string bounds;        // for LeadsOut: the name of the bounds

  bool refused_link() const { return kind != Kind::System; }
  // "`{at}` leads into a .git folder through a symbolic link, so it is not read", "`{at}` leads
  // outside {bounds} through a symbolic link, so it is not read", or the system's sentence.
  std::string display() const;
  // As a chain: a refusal alone, as it names the link; the system's error wrapped in `context`,
  // where "{}" stands for the entry's shown path ("cannot read `{}`").
  ChainedError chained(std::string_view context) const;
};

// A file read whole.
struct TreeFile {
  std::string bytes;
  bool linked = false;  // reached through a symbolic link
  std::filesystem::perms permissions = std::filesystem::perms::none;
};

// What an entry of a folder is, links followed.
enum class EntryKind { Absent, File, Folder, Other };

// An entry opened and looked at, not read.
struct TreeEntry {
  EntryKind kind = EntryKind::Absent;
  bool linked = false;  // reached through a symbolic link
};

class RepositoryTree {
 public:
  // The folder `folder`, opened as the system resolves it: its own path is the user's (a
  // `--catalog` folder) or was judged when it was found. Messages show the entries below it
  // under `shown` (empty: relative to the folder). `linked`: the folder itself was reached
  // through a symbolic link, and so is everything below it.
  static std::expected<RepositoryTree, std::error_code> open(const std::filesystem::path& folder,
                                                             const TreeBounds& bounds, std::filesystem::path shown = {},
                                                             bool linked = false);
  // A folder that the user names (`--extra-rules`, the folder of `--agents-md`) and whose files a
  // repository ships: bounded by the repository that holds it, the nearest folder at or above
  // it, links resolved, that holds a `.git` (the folder itself without one), refused as "the
  // repository that holds it".
  static std::expected<RepositoryTree, std::error_code> open_in_repository(const std::filesystem::path& folder,
                                                                           std::filesystem::path shown);
  // The same for a folder already open.
  static RepositoryTree adopt(FileDescriptor folder, const TreeBounds& bounds, std::filesystem::path shown = {},
                              bool linked = false);

  // The regular file at `relative` (names joined by "/"; no "..", not absolute), held and judged
  // before it is opened for reading, and read whole within `most`, the reader's limit of its
  // kind of file (`platform/read_file.hpp`): a configuration, catalog or rule file is read within
  // `kSettingsFileLimit`, a fixture or an agents file within `kWholeFileLimit`.
  std::expected<TreeFile, TreeReadError> read(const std::filesystem::path& relative,
                                              std::uint64_t most = kWholeFileLimit) const;

  // What the entry at `relative` is: opened under the link rule as `read` opens it, so a link
  // that leaves the bounds is refused here too, but only looked at (a named pipe is not waited
  // on, nothing is read).
  std::expected<TreeEntry, TreeReadError> look(const std::filesystem::path& relative) const;

  // The folder at `relative`, as a tree of its own with the same bounds, shown below this one.
  std::expected<RepositoryTree, TreeReadError> folder(const std::filesystem::path& relative) const;

  // This folder again, its links now bounded by the folder alone (the folder of one rule, whose
  // fixtures may link to each other but nowhere else), named `bounds_name` in refusals.
  std::expected<RepositoryTree, TreeReadError> confined(std::string bounds_name) const;

  // The names of this folder's entries, "." and ".." left out, in byte order.
  std::expected<std::vector<std::string>, TreeReadError> names() const;

  // What the entry `name` of this folder is, links followed; Absent when it cannot be looked at
  // (missing, a link that leads nowhere, no permission). Only a kind: opening the entry applies
  // the link rule.
  EntryKind kind_of(std::string_view name) const;

  // The identity of this folder; none when the system cannot say.
  std::optional<FolderIdentity> identity() const;

  bool linked() const { return linked_; }
  const std::filesystem::path& shown() const { return shown_; }

 private:
  RepositoryTree(FileDescriptor folder, std::vector<std::filesystem::path> within, std::string bounds_name,
                 std::filesystem::path shown, bool linked)
      : folder_(std::move(folder)),
        within_(std::move(within)),
        bounds_name_(std::move(bounds_name)),
        shown_(std::move(shown)),
        linked_(linked) {}

  // The folder that holds the last name of `parts`, opened from this one name by name.
  struct Reached;
  std::expected<Reached, TreeReadError> reach(const std::vector<std::string>& parts, std::size_t count) const;
  // The entry that `parts` (not empty) names, held without being opened for reading, a link
  // judged by where it leads; `at` names it in errors.
  struct Held;
  std::expected<Held, TreeReadError> hold(const std::vector<std::string>& parts, const std::filesystem::path& at) const;
  // Why a link whose target lies at `place` is refused, if it is.
  std::optional<TreeReadError> refusal(const std::optional<std::filesystem::path>& place,
                                       const std::filesystem::path& at) const;

  FileDescriptor folder_;
  std::vector<std::filesystem::path> within_;  // the bounds, every link in them resolved
  std::string bounds_name_;
  std::filesystem::path shown_;
  bool linked_ = false;
};

}  // namespace platform
