// BLAKE3 digests against the published empty-input answer and against Debian's b3sum on
// inputs that cross the chunk and SIMD batch sizes, hashed at once and in uneven pieces.
#include "platform/hash/blake3.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"

namespace {

using platform::Blake3Hasher;

// Bytes that do not repeat with any power-of-two period, so a misplaced chunk shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

std::string b3sum(const std::string& input) {
  const test_support::ProgramRun run = test_support::run_program({"b3sum", "--no-names"}, input);
  EXPECT_TRUE(run.started) << "b3sum is not installed (scripts/bootstrap installs it)";
  EXPECT_EQ(run.exit_code, 0);
  return run.output.substr(0, run.output.find('\n'));
}

TEST(Blake3, EmptyInputHasThePublishedDigest) {
  EXPECT_EQ(platform::blake3_hex(platform::blake3_digest("")),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

TEST(Blake3, DigestsMatchB3sum) {
  // Around one block (64), one chunk (1024), 16-chunk SIMD batches, and a larger tree.
  for (const std::size_t size :
       {1, 3, 63, 64, 65, 1023, 1024, 1025, 2048, 16 * 1024 - 1, 16 * 1024 + 1, 100000, (1 << 20) + 7}) {
    const std::string input = pattern(size);
    EXPECT_EQ(platform::blake3_hex(platform::blake3_digest(input)), b3sum(input)) << size << " bytes";
  }
  const std::string text = "src/a.py" + std::string(1, '\0') + "print('hi')\n";
  EXPECT_EQ(platform::blake3_hex(platform::blake3_digest(text)), b3sum(text));
}

TEST(Blake3, PiecewiseUpdatesGiveTheOneShotDigest) {
  const std::string input = pattern(70000);
  const platform::Blake3Digest whole = platform::blake3_digest(input);
  for (const std::size_t piece : {1, 7, 64, 1000, 1024, 4097}) {
    Blake3Hasher hasher;
    for (std::size_t at = 0; at < input.size(); at += piece) hasher.update(std::string_view(input).substr(at, piece));
    EXPECT_EQ(hasher.finalize(), whole) << "pieces of " << piece;
  }
}

TEST(Blake3, HexIsLowerCaseHighNibbleFirst) {
  platform::Blake3Digest digest{};
  digest[0] = 0xab;
  digest[1] = 0x0f;
  digest[31] = 0xf0;
  EXPECT_EQ(platform::blake3_hex(digest), "ab0f" + std::string(58, '0') + "f0");
}

}  // namespace
