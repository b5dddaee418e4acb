// Trusted owners of what a search finds, and the warnings for what it passes over.
#include "platform/io/search_trust.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"

namespace platform {

namespace {

std::optional<uid_t> owner_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

// The one owner of all `trees`; none when they have several or one cannot be looked at.
std::optional<uid_t> common_owner(const std::vector<std::filesystem::path>& trees) {
  std::optional<uid_t> common;
  for (const auto& tree : trees) {
    const auto owner = owner_of(tree);
    if (!owner || (common && *common != *owner)) return std::nullopt;
    common = owner;
  }
  return common;
}

std::string tree_text_of(const std::vector<std::filesystem::path>& trees) {
  if (trees.size() != 1) return "the paths linted";
  std::error_code error;
  std::filesystem::path shown = std::filesystem::absolute(trees.front(), error);
  if (error) shown = trees.front();
  shown = shown.lexically_normal();
  // "a/b/" names the same folder as "a/b"
  if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();
  return fmt::format("`{}`", reader::shown_path(shown));
}

}  // namespace

SearchTrust::SearchTrust(const std::vector<std::filesystem::path>& trees, Warn warn)
    : record_(std::make_shared<Record>()), tree_owner_(common_owner(trees)), tree_text_(tree_text_of(trees)) {
  record_->warn = std::move(warn);
}

SearchTrust SearchTrust::anyone() {
  SearchTrust trust;
  trust.anyone_ = true;
  return trust;
}

SearchTrust SearchTrust::for_tree(const std::filesystem::path& tree) const {
  SearchTrust trust = *this;
  trust.tree_owner_ = common_owner({tree});
  trust.tree_text_ = tree_text_of({tree});
  return trust;
}

bool SearchTrust::trusts(uid_t owner, std::optional<uid_t> holder) const {
  if (anyone_ || owner == 0 || owner == ::geteuid()) return true;
  // another user only in a folder of theirs, for a tree of theirs
  return holder && tree_owner_ && owner == *holder && owner == *tree_owner_;
}

bool SearchTrust::admits(const std::filesystem::path& path, uid_t owner, std::optional<uid_t> holder) const {
  if (trusts(owner, holder)) return true;
  if (!record_) return false;
  const std::lock_guard lock(record_->lock);
  if (!record_->warned.insert(path.native()).second || !record_->warn) return false;
  // the owner of the tree is spoken of only when that is a third user
  const bool third = tree_owner_ && *tree_owner_ != 0 && *tree_owner_ != ::geteuid();
  const std::string whose = third ? fmt::format("to you, to root or to the owner of both its folder and {}", tree_text_)
                                  : std::string("to you or to root");
  record_->warn(fmt::format("`{}` belongs to {}, not {}, so it is passed over", reader::shown_path(path),
                            owner_text(owner), whose));
  return false;
}

std::string owner_text(uid_t owner) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return fmt::format("user {} (uid {})", reader::escaped(found->pw_name), owner);
  }
  return fmt::format("uid {}", owner);
}

std::optional<uid_t> owner_of_open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return info.st_uid;
}

std::optional<uid_t> holder_owner(int folder_fd, std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return owner_of_open(folder_fd);
  const std::string folder(name.substr(0, slash));
  struct stat info {};
  if (::fstatat(folder_fd, folder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return info.st_uid;
}

}  // namespace platform
