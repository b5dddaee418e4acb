// Opening and reading regular files whole: every file the program reads whole (a configuration,
// a catalog file, a rule document, a SARIF file, an agents file, a fixture, a file of a lint
// run) is opened and read here. Which file may be opened is decided above: a file that a
// repository ships is reached through `RepositoryTree` (platform/io/repository_tree.hpp), which
// applies the link rule, and an entry that an upward search finds through `open_found_file`.
//
// Only regular files are read. A file is first held where holding it has no effect (`HeldFile`:
// a descriptor that cannot read, so a named pipe's writer is not woken and a device's driver is
// not called), and is judged there: its type, its owner, and where it lies when a link led to
// it. Only then is that very file opened for reading. A named pipe, a device or a socket is
// refused ("not a regular file") without ever being opened; a folder fails as the system says
// ("Is a directory").
//
// Reading is bounded. A file that tells the program what to do is read only up to a limit far
// above any real one: a configuration, catalog, rule or ignore file, whose readers take about a
// hundred times its size, up to `kSettingsFileLimit`; a fixture or an agents file, read as
// bytes or text, up to `kWholeFileLimit`. A larger one is refused before anything is
// allocated, and so is one that grows past its limit while it is read. A source file that a lint run reads is not
// refused for its size, since every file is linted; it may take as much as the machine's memory allows, and its parse
// is bounded by a budget proportional to its size. Any file is read up to the size it had when it was opened plus what
// is appended while it is read, up to as much again or 16 MiB, whichever is more; a file still growing past that fails
// ("the file kept growing while it was read"). A file larger than the machine's memory or the process's address-space
// limit fails before anything is allocated, and an allocation that fails while reading is the same failure ("the file
// does not fit in memory"): the file's own error, never the end of the run.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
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
#include "platform/ownership.hpp"

namespace platform {

// The reader's own refusals, beside the system's errors.
enum class FileReadError {
  NotRegularFile = 1,  // "not a regular file"
  TooLarge,            // "the file does not fit in memory"
  KeptGrowing,         // "the file kept growing while it was read"
  OverLimit,           // "it is larger than 64 MiB, the most that zarvek reads of a fixture …"
  OverSettingsLimit,   // "it is larger than 4 MiB, the most that zarvek reads of a configuration …"
};

const std::error_category& file_read_category();
std::error_code make_error_code(FileReadError error);

// Growth allowed while a file is read, at least: a file may grow by its own size or by this.
inline constexpr std::uint64_t kReadGrowthAllowance = 16u << 20;

// The most bytes read of a fixture or an agents file, which are copied or read as text:
// hundreds of times the largest real one.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{64} << 20;
// The most bytes read of a configuration, catalog, rule or ignore file (a rule's expected.json
// among them): their readers (TOML, YAML, JSON, globs) take up to about a hundred times a
// file's size, so this keeps any one of them under half a gigabyte, still many times the
// largest real one.
inline constexpr std::uint64_t kSettingsFileLimit = std::uint64_t{4} << 20;
// No limit but the machine's memory: a source file to lint, a judge's report.
inline constexpr std::uint64_t kNoReadLimit = UINT64_MAX;

class RegularFile;

// An entry held without being opened for reading (`O_PATH`): holding it wakes no named pipe's
// writer and calls no device's driver, so it can be judged first (its type, its owner, where it
// lies) and opened for reading only once it passes. Move-only; not thread-safe.
class HeldFile {
 public:
  // Holds the entry `name` of the folder `folder_fd` (AT_FDCWD: the working folder), following
  // a link in the last component only with `follow_links` (ELOOP otherwise, as a link is not
  // held). Holding a folder, a pipe or a device succeeds: `regular()` tells.
  static std::expected<HeldFile, std::error_code> hold(int folder_fd, const char* name, bool follow_links);

  // The entry's type and permission bits, as `st_mode`.
  mode_t mode() const { return mode_; }
  bool regular() const;
  bool folder() const;
  // Who owns the entry.
  Ownership owner() const { return owner_; }
  // Where the entry lies, links resolved (see `location_of`).
  std::optional<std::filesystem::path> location() const { return location_of(fd_.get()); }

  // Opens for reading the very file that is held, up to `most` bytes: "Is a directory" for a
  // folder and "not a regular file" for anything else, neither of them opened; `OverLimit` for
  // a file larger than `most`, `TooLarge` for one larger than memory, before anything is read.
  // `allowance` is the growth allowed while reading beyond the size at opening, when larger
  // than that size. The folder the entry was held from must still be open.
  std::expected<RegularFile, std::error_code> open(std::uint64_t most = kWholeFileLimit,
                                                   std::uint64_t allowance = kReadGrowthAllowance) const;

 private:
  HeldFile(FileDescriptor fd, const struct stat& info, int folder_fd, std::string name, bool follow_links);

  FileDescriptor fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  mode_t mode_ = 0;
  Ownership owner_;
  std::uint64_t size_ = 0;
  // where it was held from, for a system without the process table, where the held descriptor
  // cannot be opened again by itself
  int folder_fd_ = AT_FDCWD;
  std::string name_;
  bool follow_links_ = false;
};

// An open regular file, read from its start. Not thread-safe; one reader per file.
class RegularFile {
 public:
  // Holds `name` relative to the folder `folder_fd` (AT_FDCWD: the working folder) and opens it
  // for reading when it is a regular file (`HeldFile::hold`, then `HeldFile::open`).
  static std::expected<RegularFile, std::error_code> open(int folder_fd, const char* name, bool follow_links,
                                                          std::uint64_t most = kWholeFileLimit,
                                                          std::uint64_t allowance = kReadGrowthAllowance);

  std::uint64_t size_at_open() const { return size_at_open_; }
  // Its permission bits. (Its owner and place are judged on the `HeldFile`, before it is opened.)
  std::filesystem::perms permissions() const { return permissions_; }

  // Reads on from byte `length`, which `bytes` holds already, until at least `until` bytes
  // are held or the file ends; `bytes` grows as needed and may end longer than the bytes
  // read (spare room kept for the next file). Returns the number of bytes held.
  template <class Bytes>
  requires std::is_same_v<Bytes, std::string> || std::is_same_v<Bytes, std::vector<char>>
      std::expected<std::size_t, std::error_code> read(Bytes& bytes, std::size_t length, std::size_t until = SIZE_MAX);

  // Every byte of a file not read from yet.
  std::expected<std::string, std::error_code> read_all();

 private:
  friend class HeldFile;
  RegularFile(FileDescriptor fd, std::uint64_t size, std::uint64_t limit, std::error_code past_limit,
              std::filesystem::perms permissions)
      : fd_(std::move(fd)), size_at_open_(size), limit_(limit), past_limit_(past_limit), permissions_(permissions) {}

  FileDescriptor fd_;
  std::uint64_t size_at_open_ = 0;
  std::uint64_t limit_ = 0;     // the most bytes the file may yield
  std::error_code past_limit_;  // what reading past it is: the caller's most, or growth
  std::filesystem::perms permissions_ = std::filesystem::perms::none;
};

// The bytes of the regular file at `path`, every link on it followed, up to `most`: a file that
// the user names (`--judged`, git's own configuration) or that the lint's walk and reports name
// as a source file. Never a file that a repository ships for the program to read (a catalog
// file, a rule document, a fixture, an agents file): those go through `RepositoryTree`.
std::expected<std::string, std::error_code> read_named_file(const std::filesystem::path& path,
                                                            std::uint64_t most = kWholeFileLimit);

// The bytes of the regular file `name` in the folder `folder_fd`, up to `most`, the last
// component not followed when it is a link (ELOOP): a file of a folder the program made or
// opened without links (the result cache, a scratch copy, a file about to be replaced).
std::expected<std::string, std::error_code> read_whole_file_at(int folder_fd, std::string_view name,
                                                               std::uint64_t most = kWholeFileLimit);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::FileReadError> : std::true_type {};
