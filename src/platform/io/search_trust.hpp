// Whose files a search upwards from a folder may use. The searches for a project's
// configuration, its root, its catalogs, its cache folder and the ignore files above a walked
// folder climb into folders that other users may write to (a shared temporary folder, a CI
// runner's work area). What they find there is used when it belongs to the user running the
// program or to root, or to a user who owns both the folder that holds it and the tree being
// linted: a CI job running as root on a checkout that the CI user owns uses the checkout's
// files wherever it is started, while a file that a third user left in a shared folder, or
// that anyone left in a folder they do not own, never counts. Anything else is passed over as
// if it were absent, with one warning naming it and its owner. Version control tools judge a
// repository of someone else the same way.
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
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SearchTrust {
 public:
  // Hears the text of each warning, once per entry.
  using Warn = std::function<void(std::string_view message)>;

  // Trusts the runner and root; passes over silently.
  SearchTrust() = default;
  // Trusts the runner, root and, for what lies in a folder of theirs, the user who owns every
  // one of `trees` (links followed; nobody more when they have several owners or one cannot be
  // looked at); `warn` hears of each entry passed over.
  SearchTrust(const std::vector<std::filesystem::path>& trees, Warn warn);

  // Admits every owner: for what the user named on the command line.
  static SearchTrust anyone();

  // The same trust for the one tree `tree` (a walked folder), sharing this one's warnings and
  // its record of what was passed over.
  SearchTrust for_tree(const std::filesystem::path& tree) const;

  // Whether an entry owned by `owner` in a folder owned by `holder` (none: unknown) may be used.
  bool trusts(uid_t owner, std::optional<uid_t> holder) const;

  // The same; when not, the warning "`{path}` belongs to {owner}, not to you, to root or to
  // the owner of both its folder and `{tree}`, so it is passed over" is given, the first time
  // for that path (the last clause only when a third user owns the tree).
  bool admits(const std::filesystem::path& path, uid_t owner, std::optional<uid_t> holder) const;

 private:
  struct Record {
    std::mutex lock;
    std::set<std::string> warned;
    Warn warn;
  };

  std::shared_ptr<Record> record_;
  std::optional<uid_t> tree_owner_;
  std::string tree_text_;  // how a warning names the tree
  bool anyone_ = false;
};

// "user alice (uid 1001)", or "uid 12345" for a user without a name.
std::string owner_text(uid_t owner);

// The owner of the open file or folder `fd`; none when it cannot be looked at.
std::optional<uid_t> owner_of_open(int fd);

// The owner of the folder that holds `name` of the open folder `folder_fd` (the open folder
// itself for a plain name, else the folder its leading components name); none when it cannot
// be looked at.
std::optional<uid_t> holder_owner(int folder_fd, std::string_view name);

}  // namespace platform
