// Trusted owners of what a search finds, and the warnings for what it passes over.
#include "platform/io/search_trust.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "platform/io/resolved_path.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"

namespace platform {

namespace {

template <typename Id>
bool contains(const std::vector<Id>& sorted, Id id) {
  return std::binary_search(sorted.begin(), sorted.end(), id);
}

Controllers controllers_of(const std::vector<std::filesystem::path>& trees) {
  return common_controllers(owner_chains(trees));
}

std::string tree_text_of(const std::vector<std::filesystem::path>& trees) {
  if (trees.size() != 1) return "every path linted";
  std::error_code error;
  std::filesystem::path shown = std::filesystem::absolute(trees.front(), error);
  if (error) shown = trees.front();
  shown = shown.lexically_normal();
  // "a/b/" names the same folder as "a/b"
  if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();
  return fmt::format("`{}`", reader::shown_path(shown));
}

// Who owns `resolved` (a path without links) and every folder above it.
std::vector<Ownership> owners_up_from(std::filesystem::path resolved) {
  std::vector<Ownership> owners;
  for (;;) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) == 0) owners.push_back(Ownership::of(info));
    if (resolved == resolved.parent_path()) return owners;
    resolved = resolved.parent_path();
  }
}

using Chain = std::optional<std::vector<Ownership>>;

// The chains of many paths, most of them files in a few folders: each folder is resolved and
// looked at once.
class ChainFinder {
 public:
  // `at`: an absolute path.
  Chain of(const std::filesystem::path& at) {
    const std::filesystem::path name = at.filename();
    // a link, "." or ".." is resolved whole: ".." after a link leaves where the link leads
    if (name.empty() || name == "." || name == ".." || at == at.parent_path()) return resolved_whole(at);
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return of_folder(at.parent_path());
    if (S_ISLNK(info.st_mode)) return resolved_whole(at);
    Chain chain = of_folder(at.parent_path());
    if (chain) chain->insert(chain->begin(), Ownership::of(info));
    return chain;
  }

 private:
  // The path resolved whole, or else the nearest folder above it that can be.
  Chain resolved_whole(const std::filesystem::path& at) {
    if (auto resolved = resolved_path(at)) return owners_up_from(std::move(*resolved));
    return at == at.parent_path() ? Chain() : of_folder(at.parent_path());
  }

  Chain of_folder(const std::filesystem::path& folder) {
    if (const auto known = folders_.find(folder); known != folders_.end()) return known->second;
    Chain chain = resolved_whole(folder);
    folders_.emplace(folder, chain);
    return chain;
  }

  std::map<std::filesystem::path, Chain> folders_;
};

}  // namespace

std::vector<Chain> owner_chains(std::span<const std::filesystem::path> trees) {
  std::vector<Chain> chains;
  chains.reserve(trees.size());
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  ChainFinder finder;
  for (const auto& tree : trees) {
    if (tree.is_absolute()) {
      chains.push_back(finder.of(tree));
    } else {
      chains.push_back(error ? Chain() : finder.of(cwd / tree));
    }
  }
  return chains;
}

namespace {

// The sorted ids that both `common` (none: every id yet) and `ids` hold.
template <typename Id>
std::vector<Id> both(std::optional<std::vector<Id>> common, std::vector<Id> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (!common) return ids;
  std::vector<Id> kept;
  std::set_intersection(common->begin(), common->end(), ids.begin(), ids.end(), std::back_inserter(kept));
  return kept;
}

// A folder of the group that the entry has, which not every user may write to: see the header.
bool in_folder_of_its_group(const Ownership& entry, const std::optional<Ownership>& holder) {
  return holder && holder->group == entry.group && !holder->others_write();
}

}  // namespace

Controllers common_controllers(std::span<const Chain> chains) {
  std::optional<std::vector<uid_t>> users;
  std::optional<std::vector<gid_t>> groups;
  for (const Chain& chain : chains) {
    if (!chain) return {};
    std::vector<uid_t> owners;
    std::vector<gid_t> renaming;
    for (const Ownership& link : *chain) {
      owners.push_back(link.user);
      if (link.group_renames()) renaming.push_back(link.group);
    }
    users = both(std::move(users), std::move(owners));
    groups = both(std::move(groups), std::move(renaming));
  }
  return Controllers{users.value_or(std::vector<uid_t>{}), groups.value_or(std::vector<gid_t>{})};
}

bool trusted_entry(uid_t runner, const Ownership& owner, const std::optional<Ownership>& holder,
                   const Controllers& controllers) {
  if (owner.user == 0 || owner.user == runner) return true;
  // another user only in a folder of theirs, for a tree they control
  if (holder && owner.user == holder->user && contains(controllers.users, owner.user)) return true;
  // a member of a group that controls the tree, in a folder of that group
  return in_folder_of_its_group(owner, holder) && contains(controllers.groups, owner.group);
}

bool trusted_cache_place(uid_t runner, const Ownership& folder, const Controllers& controllers) {
  if (folder.user == 0 || folder.user == runner || contains(controllers.users, folder.user)) return true;
  return !folder.others_write() && contains(controllers.groups, folder.group);
}

SearchTrust::SearchTrust(const std::vector<std::filesystem::path>& trees, Warn warn)
    : record_(std::make_shared<Record>()), controllers_(controllers_of(trees)), tree_text_(tree_text_of(trees)) {
  record_->warn = std::move(warn);
}

SearchTrust SearchTrust::anyone() {
  SearchTrust trust;
  trust.anyone_ = true;
  return trust;
}

SearchTrust SearchTrust::for_tree(const std::filesystem::path& tree) const {
  SearchTrust trust = *this;
  trust.controllers_ = controllers_of({tree});
  trust.tree_text_ = tree_text_of({tree});
  return trust;
}

std::vector<uid_t> SearchTrust::others() const {
  std::vector<uid_t> others;
  const uid_t runner = ::geteuid();
  std::copy_if(controllers_.users.begin(), controllers_.users.end(), std::back_inserter(others),
               [&](uid_t user) { return user != 0 && user != runner; });
  return others;
}

bool SearchTrust::judges_like(const SearchTrust& other) const {
  return anyone_ == other.anyone_ &&
         (anyone_ || (others() == other.others() && controllers_.groups == other.controllers_.groups));
}

bool SearchTrust::trusts(const Ownership& owner, const std::optional<Ownership>& holder) const {
  return anyone_ || trusted_entry(::geteuid(), owner, holder, controllers_);
}

void SearchTrust::warn_once(const std::filesystem::path& path, std::string message) const {
  if (!record_) return;
  const std::lock_guard lock(record_->lock);
  if (!record_->warned.insert(path.native()).second || !record_->warn) return;
  record_->warn(message);
}

std::string SearchTrust::not_whom(std::string_view owner_of, std::string_view tail) const {
  // the users who control the tree are spoken of only when a third user is one of them
  if (others().empty()) return "not to you or to root";
  return fmt::format("not to you, to root or to the owner of {}{}{}", owner_of, tree_text_, tail);
}

bool SearchTrust::admits(const std::filesystem::path& path, const Ownership& owner,
                         const std::optional<Ownership>& holder) const {
  if (trusts(owner, holder)) return true;
  warn_once(path, fmt::format("`{}` belongs to {}, {}, so it is passed over", reader::shown_path(path),
                              owner_text(owner.user), not_whom("both its folder and ", " or a folder above it")));
  return false;
}

bool SearchTrust::admits_cache_in(const std::filesystem::path& folder, const Ownership& owner) const {
  if (anyone_ || trusted_cache_place(::geteuid(), owner, controllers_)) return true;
  warn_once(folder,
            fmt::format("`{}` belongs to {}, {}, so the result cache is not kept there", reader::shown_path(folder),
                        owner_text(owner.user), not_whom("", " or a folder above it")));
  return false;
}

bool SearchTrust::admits_kept_mode(const std::filesystem::path& folder, mode_t mode) const {
  if (anyone_ || (mode & S_IWOTH) == 0) return true;
  warn_once(folder, fmt::format("`{}` is writable by every user, so it is passed over", reader::shown_path(folder)));
  return false;
}

namespace {

// "{kind} {name} ({id_kind} {id})", or "{id_kind} {id}" for an id that the system names no one.
std::string id_text(const char* name, std::string_view kind, std::string_view id_kind, unsigned long id) {
  if (name == nullptr) return fmt::format("{} {}", id_kind, id);
  return fmt::format("{} {} ({} {})", kind, reader::escaped(name), id_kind, id);
}

constexpr std::size_t kEntryRoom = 16384;

}  // namespace

std::string owner_text(uid_t owner) {
  std::vector<char> buffer(kEntryRoom);
  struct passwd entry {};
  struct passwd* found = nullptr;
  const bool named = ::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
  return id_text(named ? found->pw_name : nullptr, "user", "uid", owner);
}

std::string group_text(gid_t group) {
  std::vector<char> buffer(kEntryRoom);
  struct group entry {};
  struct group* found = nullptr;
  const bool named = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
  return id_text(named ? found->gr_name : nullptr, "group", "gid", group);
}

std::optional<Ownership> owner_of_open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return Ownership::of(info);
}

std::optional<Ownership> holder_owner(int folder_fd, std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return owner_of_open(folder_fd);
  const std::string folder(name.substr(0, slash));
  struct stat info {};
  if (::fstatat(folder_fd, folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return Ownership::of(info);
}

}  // namespace platform
