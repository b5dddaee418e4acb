// read_whole_file: every byte, or the system's error.
#include "platform/read_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ReadFile, ReadsEveryByteOrGivesTheSystemError) {
  std::string pattern = (fs::temp_directory_path() / "read-file-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  std::string large(200 * 1024, 'x');
  large[100] = '\0';
  large.back() = '\xFF';
  std::ofstream(folder / "large.bin", std::ios::binary) << large;
  std::ofstream(folder / "empty.txt", std::ios::binary);

  EXPECT_EQ(platform::read_whole_file(folder / "large.bin"), large);
  EXPECT_EQ(platform::read_whole_file(folder / "empty.txt"), "");
  EXPECT_EQ(platform::read_whole_file(folder / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(platform::read_whole_file(folder).error(), std::errc::is_a_directory);
  fs::remove_all(folder);
}

}  // namespace
