// BLAKE3 hashing (plain, unkeyed, 32-byte digest) over the reference C implementation, with
// incremental updates so that large inputs are hashed in place, and the lower-case
// hexadecimal form in which the program writes digests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <blake3.h>

namespace platform {

using Blake3Digest = std::array<std::uint8_t, BLAKE3_OUT_LEN>;

// One hash in progress. Cheap to create; a value, not shared between threads. The reference
// code picks its SIMD path (SSE2 to AVX-512) from the running CPU on first use.
class Blake3Hasher {
 public:
  Blake3Hasher();

  // Appends `bytes` to the hashed input; never copies them.
  void update(std::string_view bytes);
  // The digest of everything appended so far; the hasher can go on being updated.
  Blake3Digest finalize() const;

 private:
  blake3_hasher state_;
};

// The digest of `bytes` in one call.
Blake3Digest blake3_digest(std::string_view bytes);

// 64 lower-case hexadecimal digits, two per byte, high nibble first.
std::string blake3_hex(const Blake3Digest& digest);

}  // namespace platform
