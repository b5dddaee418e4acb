// Substring search over glibc's memmem (two-way algorithm: linear in the text whatever the
// needle) and a backward scan anchored on the needle's last byte.
#include "platform/text/substring_search.hpp"

#include <string.h>

#include <algorithm>

namespace platform {

std::optional<std::size_t> find_substring(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::nullopt;
  if (needle.empty()) return from;
  const void* hit = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  if (hit == nullptr) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

std::optional<std::size_t> find_last_substring(std::string_view text, std::string_view needle, std::size_t end) {
  end = std::min(end, text.size());
  if (needle.size() > end) return std::nullopt;
  if (needle.empty()) return end;
  // memrchr finds each candidate last byte; the needles searched backwards are short markers
  const char last = needle.back();
  std::size_t limit = end;  // candidates end before `limit`
  while (limit >= needle.size()) {
    const void* hit = memrchr(text.data() + needle.size() - 1, last, limit - (needle.size() - 1));
    if (hit == nullptr) return std::nullopt;
    const auto last_index = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    const std::size_t start = last_index + 1 - needle.size();
    if (text.compare(start, needle.size(), needle) == 0) return start;
    limit = last_index;
  }
  return std::nullopt;
}

std::optional<std::size_t> SubstringSearcher::find(std::string_view text, std::size_t from) const {
  return find_substring(text, needle_, from);
}

std::optional<std::size_t> SubstringSearcher::find_last(std::string_view text, std::size_t end) const {
  return find_last_substring(text, needle_, end);
}

std::vector<std::size_t> SubstringSearcher::find_all(std::string_view text) const {
  std::vector<std::size_t> starts;
  const std::size_t step = std::max<std::size_t>(needle_.size(), 1);
  std::size_t from = 0;
  while (auto hit = find(text, from)) {
    starts.push_back(*hit);
    from = *hit + step;
  }
  return starts;
}

}  // namespace platform
