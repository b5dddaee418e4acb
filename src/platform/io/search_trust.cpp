// Trusted owners of what a search finds, and the warnings for what it passes over.
#include "platform/io/search_trust.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <vector>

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

}  // namespace

SearchTrust::SearchTrust(const std::filesystem::path& start, Warn warn)
    : record_(std::make_shared<Record>()), start_(start), start_owner_(owner_of(start)) {
  record_->warn = std::move(warn);
}

SearchTrust SearchTrust::anyone() {
  SearchTrust trust;
  trust.anyone_ = true;
  return trust;
}

bool SearchTrust::trusts(uid_t owner) const {
  return anyone_ || owner == 0 || owner == ::geteuid() || (start_owner_ && owner == *start_owner_);
}

bool SearchTrust::admits(const std::filesystem::path& path, uid_t owner) const {
  if (trusts(owner)) return true;
  if (!record_) return false;
  const std::lock_guard lock(record_->lock);
  if (!record_->warned.insert(path.native()).second || !record_->warn) return false;
  // the owner of the start folder is named only when that is a third user
  const bool third = start_owner_ && *start_owner_ != 0 && *start_owner_ != ::geteuid();
  const std::string whose = third ? fmt::format("to you, to root or to the owner of `{}`", reader::shown_path(start_))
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

}  // namespace platform
