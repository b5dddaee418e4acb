// Per-file keys and the run fingerprint.
#include "zarvek-core/cache/cache_key.hpp"

#include <array>
#include <cstdint>

namespace zarvek_core {

namespace {
// Changes whenever the form of "lint-cache.json" or of its findings changes, and whenever one
// version of the program comes to find otherwise in the same files (which comments hold a
// suppression, say), so that no cache written before the change answers for it.
constexpr std::string_view kCacheFormat = "zarvek lint-cache 2";
}  // namespace

std::string cache_file_key(std::string_view path, std::string_view rule_path, std::string_view bytes, bool binary) {
  platform::Blake3Hasher hasher;
  hasher.update(path);
  hasher.update(std::string_view("\0", 1));
  hasher.update(rule_path);
  if (binary) {
    hasher.update(std::string_view("\1", 1));
  } else {
    hasher.update(std::string_view("\0", 1));
    hasher.update(bytes);
  }
  return platform::blake3_hex(hasher.finalize());
}

RunFingerprint::RunFingerprint() { add(kCacheFormat); }

void RunFingerprint::add(std::string_view piece) {
  std::array<char, 8> length{};
  std::uint64_t size = piece.size();
  for (char& byte : length) {
    byte = static_cast<char>(size & 0xff);
    size >>= 8;
  }
  hasher_.update(std::string_view(length.data(), length.size()));
  hasher_.update(piece);
}

std::string RunFingerprint::finish() const { return platform::blake3_hex(hasher_.finalize()); }

}  // namespace zarvek_core
