// The whole-file reader: every byte of a regular file, the system's error, or its own refusal
// of what is not a regular file (never opened for reading), of a file larger than its limit or
// than memory, and of one that keeps growing.
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "support/open_watch.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using platform::FileReadError;
using test_support::TempTree;

std::string outcome(const std::expected<std::string, std::error_code>& read) {
  return read ? "bytes: " + *read : "error: " + read.error().message();
}

TEST(ReadFile, RegularFilesOnly) {
  TempTree tree;
  std::string large(200 * 1024, 'x');
  large[100] = '\0';
  large.back() = '\xFF';
  tree.file("large.bin", large);
  tree.file("small.txt", "text");
  tree.file("empty.txt", "");
  tree.folder("folder");
  tree.link("link.txt", "small.txt");
  tree.link("device", "/dev/zero");
  ASSERT_EQ(::mkfifo((tree.root() / "pipe").c_str(), 0600), 0);
  const fs::path root = tree.root();

  EXPECT_EQ(platform::read_named_file(root / "large.bin"), large);
  struct Case {
    const char* name;
    std::string followed;  // read_named_file
    std::string at;        // read_whole_file_at, which does not follow a last link
  };
  const Case cases[] = {
      {"small.txt", "bytes: text", "bytes: text"},
      {"empty.txt", "bytes: ", "bytes: "},
      {"link.txt", "bytes: text", "error: Too many levels of symbolic links"},
      {"missing", "error: No such file or directory", "error: No such file or directory"},
      {"folder", "error: Is a directory", "error: Is a directory"},
      // neither waits for a writer nor streams a device into memory
      {"pipe", "error: not a regular file", "error: not a regular file"},
      {"device", "error: not a regular file", "error: Too many levels of symbolic links"},
  };
  const platform::FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(platform::read_named_file(root / c.name)), c.followed) << c.name;
    EXPECT_EQ(outcome(platform::read_whole_file_at(folder.get(), c.name)), c.at) << c.name;
  }
  EXPECT_EQ(platform::read_named_file(root / "pipe").error(), FileReadError::NotRegularFile);
}

TEST(ReadFile, APipeIsJudgedWithoutBeingOpened) {
  // Opening a named pipe for reading, even without blocking, wakes a writer that waits in
  // open; holding it and looking at it does not.
  TempTree tree;
  const fs::path pipe = tree.root() / "outside/pipe";
  fs::create_directories(pipe.parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  tree.link("link", "outside/pipe");
  const platform::FileDescriptor folder(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const test_support::OpenWatch watch(pipe);
  struct Case {
    const char* name;
    std::expected<std::string, std::error_code> read;
    std::string expected;
  };
  const Case cases[] = {
      {"named", platform::read_named_file(pipe), "error: not a regular file"},
      {"named through a link", platform::read_named_file(tree.root() / "link"), "error: not a regular file"},
      {"at its folder, unlimited", platform::read_whole_file_at(folder.get(), "outside/pipe", platform::kNoReadLimit),
       "error: not a regular file"},
      {"a link at its folder", platform::read_whole_file_at(folder.get(), "link"),
       "error: Too many levels of symbolic links"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.read), c.expected) << c.name;
  auto held = platform::HeldFile::hold(folder.get(), "link", true);
  ASSERT_TRUE(held);
  EXPECT_FALSE(held->regular());
  EXPECT_EQ(held->location(), pipe);
  EXPECT_EQ(held->open().error(), FileReadError::NotRegularFile);
  EXPECT_EQ(watch.openings(), 0u);
  // the watch sees an opening for reading
  const platform::FileDescriptor opened(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  EXPECT_EQ(watch.openings(), 1u);
}

TEST(ReadFile, WhatIsReadIsTheFileThatWasHeld) {
  TempTree tree;
  tree.file("judged.txt", "judged");
  tree.file("other.txt", "other");
  const platform::FileDescriptor folder(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto held = platform::HeldFile::hold(folder.get(), "judged.txt", false);
  ASSERT_TRUE(held);
  // the name now leads elsewhere: the held file is still the one opened
  fs::rename(tree.root() / "other.txt", tree.root() / "judged.txt");
  auto file = held->open();
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(outcome(file->read_all()), "bytes: judged");
  // a link is held only when it is followed
  tree.link("link.txt", "judged.txt");
  EXPECT_EQ(platform::HeldFile::hold(folder.get(), "link.txt", false).error(),
            std::errc::too_many_symbolic_link_levels);
}

TEST(ReadFile, AFileLargerThanItsLimitIsRefusedBeforeAnythingIsRead) {
  TempTree tree;
  const fs::path huge = tree.file("huge.toml", "");
  // sparse: 2 GiB that take no room on disk
  ASSERT_EQ(::truncate(huge.c_str(), off_t{2} << 30), 0);
  tree.file("ten.txt", "0123456789");
  const std::string over = "error: it is larger than 64 MiB, the most that zarvek reads of a fixture or agents file";
  const std::string over_settings =
      "error: it is larger than 4 MiB, the most that zarvek reads of a configuration, catalog, rule or ignore file";
  EXPECT_EQ(outcome(platform::read_named_file(huge)), over);
  EXPECT_EQ(outcome(platform::read_named_file(huge, platform::kSettingsFileLimit)), over_settings);
  // a configuration a little over its limit is refused, where a fixture of that size is read
  const fs::path five = tree.file("five.toml", "");
  ASSERT_EQ(::truncate(five.c_str(), off_t{5} << 20), 0);
  EXPECT_EQ(outcome(platform::read_named_file(five, platform::kSettingsFileLimit)), over_settings);
  EXPECT_EQ(platform::read_named_file(five).value_or("").size(), std::size_t{5} << 20);
  // a source file to lint is opened whatever its size
  EXPECT_TRUE(platform::RegularFile::open(AT_FDCWD, huge.c_str(), false, platform::kNoReadLimit));
  struct Case {
    std::uint64_t most;
    std::string expected;
  };
  for (const Case& c : {Case{10, "bytes: 0123456789"}, Case{9, over}}) {
    auto file = platform::RegularFile::open(AT_FDCWD, (tree.root() / "ten.txt").c_str(), false, c.most);
    EXPECT_EQ(file ? outcome(file->read_all()) : "error: " + file.error().message(), c.expected) << c.most;
  }
  // a file that grows past the limit while it is read: the process table's file says it is empty
  auto growing = platform::RegularFile::open(AT_FDCWD, "/proc/self/maps", true, 64);
  ASSERT_TRUE(growing);
  EXPECT_EQ(growing->read_all().error(), FileReadError::OverLimit);
}

TEST(ReadFile, AFileLargerThanMemoryFailsBeforeAnythingIsAllocated) {
  TempTree tree;
  const fs::path path = tree.file("huge.py", "x = 1\n");
  // sparse: it takes no room on disk, but no machine here holds 4 TiB
  if (::truncate(path.c_str(), off_t{4} << 40) != 0) GTEST_SKIP() << "the file system holds no 4 TiB file";
  const auto read = platform::read_named_file(path, platform::kNoReadLimit);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), FileReadError::TooLarge);
  EXPECT_EQ(read.error().message(), "the file does not fit in memory");
}

TEST(ReadFile, ReadingStopsWhereTheGrowthAllowanceEnds) {
  // A file of the process table says it is empty, then yields its text: it grows while it is
  // read, by more than 64 bytes.
  struct Case {
    std::uint64_t allowance;
    bool read;
  };
  for (const Case c : {Case{64, false}, Case{platform::kReadGrowthAllowance, true}}) {
    auto file = platform::RegularFile::open(AT_FDCWD, "/proc/self/maps", true, platform::kNoReadLimit, c.allowance);
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_EQ(file->size_at_open(), 0u);
    std::string bytes;
    const auto length = file->read(bytes, 0);
    if (c.read) {
      ASSERT_TRUE(length) << length.error().message();
      EXPECT_GT(*length, 64u);
    } else {
      ASSERT_FALSE(length);
      EXPECT_EQ(length.error(), FileReadError::KeptGrowing);
      EXPECT_EQ(length.error().message(), "the file kept growing while it was read");
      EXPECT_LE(bytes.size(), 65u);  // nothing held beyond the limit and the byte that proved it
    }
  }
}

TEST(ReadFile, ReadsUpToAMarkAndOnIntoAReusedBuffer) {
  TempTree tree;
  const std::string text(10000, 'a');
  tree.file("a.txt", text);
  std::vector<char> buffer(65536, 'z');
  auto file = platform::RegularFile::open(AT_FDCWD, (tree.root() / "a.txt").c_str(), false);
  ASSERT_TRUE(file);
  const auto first = file->read(buffer, 0, 100);
  ASSERT_TRUE(first);
  EXPECT_GE(*first, 100u);
  const auto all = file->read(buffer, *first);
  ASSERT_TRUE(all);
  EXPECT_EQ(std::string_view(buffer.data(), *all), text);
  EXPECT_EQ(buffer.size(), 65536u);  // room enough: not grown
}

}  // namespace
