// Opening and reading regular files whole: every file the program reads whole (a configuration,
// a catalog file, a rule document, a SARIF file, an agents file, a fixture, a file of a lint
// run) is opened and read here. Which file may be opened is decided above: a file that a
// repository ships is reached through `RepositoryTree` (platform/io/repository_tree.hpp), which
// applies the link rule, and an entry that an upward search finds through `open_found_file`.
//
// Only regular files are read. A file is opened without blocking and looked at before any of
// it is read, so a named pipe, a device or a socket is refused ("not a regular file") instead
// of hanging the run or streaming into memory; a folder fails as the system says ("Is a
// directory").
//
// Reading is bounded: a file is read up to the size it had when it was opened plus what is
// appended while it is read, up to as much again or 16 MiB, whichever is more; a file still
// growing past that fails ("the file kept growing while it was read"). A file larger than the
// machine's memory or the process's address-space limit fails before anything is allocated,
// and an allocation that fails while reading is the same failure ("the file does not fit in
// memory"): the file's own error, never the end of the run.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/file_descriptor.hpp"

namespace platform {

// The reader's own refusals, beside the system's errors.
enum class FileReadError {
  NotRegularFile = 1,  // "not a regular file"
  TooLarge,            // "the file does not fit in memory"
  KeptGrowing,         // "the file kept growing while it was read"
};

const std::error_category& file_read_category();
std::error_code make_error_code(FileReadError error);

// Growth allowed while a file is read, at least: a file may grow by its own size or by this.
inline constexpr std::uint64_t kReadGrowthAllowance = 16u << 20;

// An open regular file, read from its start. Not thread-safe; one reader per file.
class RegularFile {
 public:
  // Opens `name` relative to the folder `folder_fd` (AT_FDCWD: the working folder), following
  // a link in the last component only with `follow_links` (ELOOP otherwise). `allowance` is
  // the growth allowed while reading beyond the size at opening, when larger than that size.
  static std::expected<RegularFile, std::error_code> open(int folder_fd, const char* name, bool follow_links,
                                                          std::uint64_t allowance = kReadGrowthAllowance);

  std::uint64_t size_at_open() const { return size_at_open_; }
  // The user who owns the file.
  uid_t owner() const { return owner_; }
  // Its permission bits.
  std::filesystem::perms permissions() const { return permissions_; }
  // Where the open file lies, links resolved (see `location_of`).
  std::optional<std::filesystem::path> location() const { return location_of(fd_.get()); }

  // Reads on from byte `length`, which `bytes` holds already, until at least `until` bytes
  // are held or the file ends; `bytes` grows as needed and may end longer than the bytes
  // read (spare room kept for the next file). Returns the number of bytes held.
  template <class Bytes>
  requires std::is_same_v<Bytes, std::string> || std::is_same_v<Bytes, std::vector<char>>
      std::expected<std::size_t, std::error_code> read(Bytes& bytes, std::size_t length, std::size_t until = SIZE_MAX);

  // Every byte of a file not read from yet.
  std::expected<std::string, std::error_code> read_all();

 private:
  RegularFile(FileDescriptor fd, std::uint64_t size, std::uint64_t limit, uid_t owner,
              std::filesystem::perms permissions)
      : fd_(std::move(fd)), size_at_open_(size), limit_(limit), owner_(owner), permissions_(permissions) {}

  FileDescriptor fd_;
  std::uint64_t size_at_open_ = 0;
  std::uint64_t limit_ = 0;  // the most bytes the file may yield
  uid_t owner_ = 0;
  std::filesystem::perms permissions_ = std::filesystem::perms::none;
};

// The bytes of the regular file at `path`, every link on it followed: a file that the user
// names (`--judged`, git's own excludes setting) or that the lint's walk and reports name as a
// source file. Never a file that a repository ships for the program to read (a catalog file, a
// rule document, a fixture, an agents file): those go through `RepositoryTree`.
std::expected<std::string, std::error_code> read_named_file(const std::filesystem::path& path);

// The bytes of the regular file `name` in the folder `folder_fd`, the last component not
// followed when it is a link (ELOOP): a file of a folder the program made or opened without
// links (the result cache, a scratch copy, a file about to be replaced).
std::expected<std::string, std::error_code> read_whole_file_at(int folder_fd, std::string_view name);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::FileReadError> : std::true_type {};
