// Whose files a search upwards from a folder may use. The searches for a project's
// configuration, its root and the ignore files above a walked folder climb into folders that
// other users may write to (a shared temporary folder, a CI runner's work area), so what they
// find there is used only when it belongs to the user running the program, to root, or to the
// owner of the folder where the search started (the checkout being linted, which a CI job
// running as root does not own). Anything else is passed over as if it were absent, with one
// warning naming it and its owner. Version control tools judge a repository of someone else
// the same way.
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

namespace platform {

class SearchTrust {
 public:
  // Hears the text of each warning, once per entry.
  using Warn = std::function<void(std::string_view message)>;

  // Trusts the runner and root; passes over silently.
  SearchTrust() = default;
  // Trusts the runner, root and the owner of `start` (links followed; nobody more when it
  // cannot be looked at); `warn` hears of each entry passed over.
  SearchTrust(const std::filesystem::path& start, Warn warn);

  // Admits every owner: for what the user named on the command line.
  static SearchTrust anyone();

  // The folder where the search starts (empty for the runner's and root's trust alone).
  const std::filesystem::path& start() const { return start_; }

  bool trusts(uid_t owner) const;

  // Whether the entry at `path`, owned by `owner`, may be used; when not, the warning
  // "`{path}` belongs to {owner}, not to you, to root or to the owner of `{start}`, so it is
  // passed over" is given, the first time for that path.
  bool admits(const std::filesystem::path& path, uid_t owner) const;

 private:
  struct Record {
    std::mutex lock;
    std::set<std::string> warned;
    Warn warn;
  };

  std::shared_ptr<Record> record_;
  std::filesystem::path start_;
  std::optional<uid_t> start_owner_;
  bool anyone_ = false;
};

// "user alice (uid 1001)", or "uid 12345" for a user without a name.
std::string owner_text(uid_t owner);

}  // namespace platform
