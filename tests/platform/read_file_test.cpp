// The whole-file reader: every byte of a regular file, the system's error, or its own refusal
// of what is not a regular file, of a file larger than memory and of one that keeps growing.
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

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

TEST(ReadFile, AFileLargerThanMemoryFailsBeforeAnythingIsAllocated) {
  TempTree tree;
  const fs::path path = tree.file("huge.py", "x = 1\n");
  // sparse: it takes no room on disk, but no machine here holds 4 TiB
  if (::truncate(path.c_str(), off_t{4} << 40) != 0) GTEST_SKIP() << "the file system holds no 4 TiB file";
  const auto read = platform::read_named_file(path);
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
    auto file = platform::RegularFile::open(AT_FDCWD, "/proc/self/maps", true, c.allowance);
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
