// The file "lint-cache.json": the fingerprint of the run that wrote it and, per file key, the
// findings of that file, as compact JSON (no whitespace, no line break at the end). Reading
// accepts what the program writes and the equivalent forms that serialisers produce (members
// in any order, unknown members, records as arrays); anything else makes the whole file
// unusable, never a partly read cache.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_hash.hpp"
#include "zarvek-core/diagnostic.hpp"

namespace zarvek_core {

// Per-file key (64 hexadecimal digits) to that file's findings, in the order the engine made them.
using CacheEntries = platform::TextMap<std::vector<Diagnostic>>;

struct StoredCache {
  std::string fingerprint;
  CacheEntries entries;
};

// {"fingerprint":…,"entries":{key:[finding,…],…}}; findings with their eleven members in
// declared order, the severity as "Hint", "Info", "Warning" or "Error".
std::string write_cache_json(std::string_view fingerprint, const CacheEntries& entries);

// None when the bytes are not a cache file (the reason does not matter to anyone: such a
// cache is empty).
std::optional<StoredCache> read_cache_json(std::string_view bytes);

}  // namespace zarvek_core
