// The keys of the result cache: one per file, from its path and bytes; and the fingerprint of
// everything else that decides a run's findings.
#pragma once

#include <string>
#include <string_view>

#include "platform/hash/blake3.hpp"

namespace zarvek_core {

// BLAKE3 of the path's bytes as the run lists it (not normalised: the findings show it), one 0
// byte, the path as the rules see it (from the project root: which rules apply), one 0 byte,
// then the file's bytes, as 64 lower-case hexadecimal digits. The bytes are hashed in place. A
// binary file, whose bytes are not read, is keyed by its paths and one 1 byte instead of the
// last 0 byte: it must not share the key of an empty text file at the same path, whose findings
// differ.
std::string cache_file_key(std::string_view path, std::string_view rule_path, std::string_view bytes,
                           bool binary = false);

// Builds the run fingerprint: the form of the cached findings first, then every piece the
// caller adds (the program's version, the configuration, the active rules and their texts),
// each preceded by its length, so that no two different lists of pieces give one fingerprint.
class RunFingerprint {
 public:
  RunFingerprint();
  void add(std::string_view piece);
  // 64 lower-case hexadecimal digits.
  std::string finish() const;

 private:
  platform::Blake3Hasher hasher_;
};

}  // namespace zarvek_core
