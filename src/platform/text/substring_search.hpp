// Exact byte-substring search: one needle prepared once and searched in many texts, forwards
// (first occurrence, all non-overlapping occurrences) and backwards (last occurrence). Forward
// searches are linear in the text for any needle; a backward search costs at most the needle's
// length per byte, so it is meant for short markers. A searcher is immutable and may be used from
// many threads at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SubstringSearcher {
 public:
  explicit SubstringSearcher(std::string needle) : needle_(std::move(needle)) {}

  const std::string& needle() const { return needle_; }

  // The first occurrence that starts at or after `from`. An empty needle is found at `from`
  // (when `from` lies within the text).
  std::optional<std::size_t> find(std::string_view text, std::size_t from = 0) const;
  // The start of the last occurrence that ends at or before `end` (clamped to the text).
  std::optional<std::size_t> find_last(std::string_view text, std::size_t end) const;
  // The starts of successive non-overlapping occurrences, left to right: after an occurrence at
  // p the search resumes at p plus the needle's length (at least 1).
  std::vector<std::size_t> find_all(std::string_view text) const;

 private:
  std::string needle_;
};

// One-off searches without a prepared searcher.
std::optional<std::size_t> find_substring(std::string_view text, std::string_view needle, std::size_t from = 0);
std::optional<std::size_t> find_last_substring(std::string_view text, std::string_view needle, std::size_t end);

}  // namespace platform
