// Who owns a file, for refusing what another user could have put in the way: a configuration
// or a catalog found in a folder that others can write to (a shared temporary folder) steers
// what the program runs, so it is used only when it belongs to the user the program runs as,
// or to root. Version control tools refuse a repository that belongs to someone else for the
// same reason.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The effective user of the process, or root.
bool is_trusted_owner(uid_t owner);

// The owner of the file or folder at `path`, links followed; none when it cannot be looked at.
std::optional<uid_t> owner_of(const std::filesystem::path& path);

// "user alice (uid 1001)", or "uid 12345" for a user without a name.
std::string owner_text(uid_t owner);

}  // namespace platform
