// Whose files a search upwards from a folder may use. The searches for a project's
// configuration, its root, its catalogs, its cache folder and the ignore files above a walked
// folder climb into folders that other users may write to (a shared temporary folder, a CI
// runner's work area). The rule, for one linted tree (a path given to `zarvek lint`, the
// working folder when none is, the document an editor opened, the walked folder for the ignore
// files above it):
//
//   - A user controls the tree when they own it or any folder on its path above it, up to
//     "/", the path resolved as the system resolves it (links followed). Only that chain
//     counts: a user who owns a folder beside the tree, such as their own folder in the shared
//     temporary folder, controls nothing of a tree outside it, and root, who owns the shared
//     folder itself, is trusted anyway. Of a path that does not exist, the nearest folder above
//     it that does stands for it: whoever controls that folder can make the path. With several
//     trees, only a user who controls every one of them controls them.
//   - A group controls the tree when a folder of that chain (the tree itself, when it is a
//     folder) belongs to it and lets it rename what it holds: writable by the group and not
//     sticky, as the folders of a checkout that a group shares are (2775). Its members can
//     replace what is linted as that folder's owner can. The group is told from the folders
//     alone, without asking who its members are, so that it holds for ids that have no passwd
//     or group entry (containers, CI runners): an entry can have such a group only when a
//     member made it (a user may give a file no group but one of theirs), root gave it that
//     group, or it took the group from a set-group-id folder that it was made in, which only
//     those who may write to that folder can do. So it counts only in a folder of the same
//     group that not every user may write to, where whoever made it is that folder's owner,
//     root or a member. With several trees, only a group that controls every one of them
//     controls them.
//   - A found entry owned by `owner`, in a folder owned by `holder`, is used when `owner` is
//     the runner or root, or when `owner` is `holder` and controls the tree, or when the entry
//     and its folder have the same group, that group controls the tree and not every user may
//     write to the folder. Such a user or group gains nothing by being trusted, since they can
//     already replace what is linted; a CI job running as root in a checkout of its CI user so
//     uses the checkout's files, also for a file or a `build/` folder that root made in it, and
//     each member of a group that shares a checkout uses what another member made in it.
//   - Something of the run (the cache folder) is made or kept only in a folder owned by the
//     runner, by root or by a user who controls the tree, or whose group controls the tree and
//     that not every user may write to; and a folder that the run keeps for itself (a scratch or
//     cache folder) is not used when every user may write to it.
//
// So a file that a third user left in a shared folder (a root-owned one with the sticky bit,
// like /tmp, or a folder of someone else), or in a folder of theirs that holds none of the
// tree, never counts. Anything passed over is treated as if it were absent, with one warning
// naming it and its owner. Version control tools judge a repository of someone else the same
// way.
//
// Copies share their record of what was passed over, so an entry that several searches of one
// run meet is reported once. Thread safe.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ownership.hpp"

namespace platform {

// Who controls a tree, or every one of several: the users and the groups, each in increasing
// order.
struct Controllers {
  std::vector<uid_t> users;
  std::vector<gid_t> groups;

  bool operator==(const Controllers&) const = default;
};

class SearchTrust {
 public:
  // Hears the text of each warning, once per entry.
  using Warn = std::function<void(std::string_view message)>;

  // Trusts the runner and root; passes over silently.
  SearchTrust() = default;
  // Trusts the runner, root and the users who control every one of `trees`; `warn` hears of
  // each entry passed over.
  SearchTrust(const std::vector<std::filesystem::path>& trees, Warn warn);

  // Admits every owner: for what the user named on the command line.
  static SearchTrust anyone();

  // The same trust for the one tree `tree` (a walked folder), sharing this one's warnings and
  // its record of what was passed over.
  SearchTrust for_tree(const std::filesystem::path& tree) const;

  // Whether this trust and `other` judge every entry alike: they trust the same users and groups.
  bool judges_like(const SearchTrust& other) const;

  // Whether an entry owned by `owner` in a folder owned by `holder` (none: unknown) may be used.
  bool trusts(const Ownership& owner, const std::optional<Ownership>& holder) const;

  // The same; when not, the warning "`{path}` belongs to {owner}, not to you, to root or to
  // the owner of both its folder and `{tree}` or a folder above it, so it is passed over" is
  // given, the first time for that path (the last clause only when a third user controls the
  // tree).
  bool admits(const std::filesystem::path& path, const Ownership& owner, const std::optional<Ownership>& holder) const;

  // Whether the run may make or keep its cache in the folder `folder` owned by `owner`; when
  // not, the warning "`{folder}` belongs to {owner}, not to you, to root or to the owner of
  // `{tree}` or a folder above it, so the result cache is not kept there", once for that folder
  // (the last clause as above).
  bool admits_cache_in(const std::filesystem::path& folder, const Ownership& owner) const;

  // Whether the run may use the folder `folder`, whose permission bits are `mode`, as one that
  // it keeps for itself (a scratch or cache folder): not when every user may write to it, and so
  // rename what the run put in it; then the warning "`{folder}` is writable by every user, so it
  // is passed over", once for that folder.
  bool admits_kept_mode(const std::filesystem::path& folder, mode_t mode) const;

 private:
  struct Record {
    std::mutex lock;
    std::set<std::string> warned;
    Warn warn;
  };

  // The users besides the runner and root who control the tree, in increasing order.
  std::vector<uid_t> others() const;
  // Gives `message` once for `path`.
  void warn_once(const std::filesystem::path& path, std::string message) const;
  // "not to you or to root" or, when a third user controls the tree, "not to you, to root or
  // to the owner of {owner_of}`{tree}`{tail}".
  std::string not_whom(std::string_view owner_of, std::string_view tail) const;

  std::shared_ptr<Record> record_;
  Controllers controllers_;  // of the tree
  std::string tree_text_;    // how a warning names the tree
  bool anyone_ = false;
};

// For each of `trees`: who owns the tree and every folder above it up to "/", from the tree up,
// the path resolved by the system (relative paths from the working folder); for a path that
// does not exist, those of the nearest folder above it that does. None when no part of it can
// be looked at. A folder that several trees share is looked at once.
std::vector<std::optional<std::vector<Ownership>>> owner_chains(std::span<const std::filesystem::path> trees);

// Those found to control every tree of `chains` (none is known for a tree whose chain is none):
// the users who own a file or folder of every chain, and the groups that may rename what a
// folder of every chain holds.
Controllers common_controllers(std::span<const std::optional<std::vector<Ownership>>> chains);

// The rule itself: whether `runner` uses an entry owned by `owner` in a folder owned by
// `holder` (none: unknown) for trees controlled by `controllers`.
bool trusted_entry(uid_t runner, const Ownership& owner, const std::optional<Ownership>& holder,
                   const Controllers& controllers);

// Whether `runner` makes or keeps the run's cache in the folder `folder` for trees controlled by
// `controllers`.
bool trusted_cache_place(uid_t runner, const Ownership& folder, const Controllers& controllers);

// "user alice (uid 1001)", or "uid 12345" for a user without a name.
std::string owner_text(uid_t owner);

// "group staff (gid 50)", or "gid 2000" for a group without a name.
std::string group_text(gid_t group);

// Who owns the open file or folder `fd`; none when it cannot be looked at.
std::optional<Ownership> owner_of_open(int fd);

// Who owns the folder that holds `name` of the open folder `folder_fd` (the open folder itself
// for a plain name, else the folder its leading components name); none when it cannot be
// looked at.
std::optional<Ownership> holder_owner(int folder_fd, std::string_view name);

}  // namespace platform
