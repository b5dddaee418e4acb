// Owners of files: the trusted ones, and their names.
#include "platform/io/file_owner.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <vector>

namespace platform {

bool is_trusted_owner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

std::optional<uid_t> owner_of(const std::filesystem::path& path) {
  struct stat info {};
  // A dangling link fails here, so it yields no owner.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

std::string owner_text(uid_t owner) {
  // An entry too large for this fails the lookup, leaving the bare number.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // An unknown uid can return 0 with found null, so both are checked. The name points into buffer,
  // which must outlive the formatting.
  if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return fmt::format("user {} (uid {})", found->pw_name, owner);
  }
  return fmt::format("uid {}", owner);
}

}  // namespace platform
