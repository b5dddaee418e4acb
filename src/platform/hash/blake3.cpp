// The BLAKE3 adapter: the only file that calls the reference C code.
#include "platform/hash/blake3.hpp"

namespace platform {

// The state has no initializer of its own, so this must run before any update or finalize reads
// it.
Blake3Hasher::Blake3Hasher() { blake3_hasher_init(&state_); }

void Blake3Hasher::update(std::string_view bytes) { blake3_hasher_update(&state_, bytes.data(), bytes.size()); }

Blake3Digest Blake3Hasher::finalize() const {
  Blake3Digest digest{};
  blake3_hasher_finalize(&state_, digest.data(), digest.size());
  return digest;
}

Blake3Digest blake3_digest(std::string_view bytes) {
  Blake3Hasher hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

std::string blake3_hex(const Blake3Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // Byte 0xa7 gives index 10, 'a', then index 7, '7'; both indexes stay within 0 to 15, so
    // neither can leave the table.
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace platform
