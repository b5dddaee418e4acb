// Needle occurrence lists of one text.
#include "zarvek-norvel/text_occurrences.hpp"

#include <algorithm>

#include "platform/text/substring_search.hpp"

namespace zarvek_norvel {

// An absent needle gets an empty list that is remembered too, so it is also searched only once.
const std::vector<std::size_t>& TextOccurrences::starts(std::string_view needle) {
  for (const auto& [known, list] : lists_) {
    if (known == needle) return list;
  }
  std::vector<std::size_t> list;
  std::size_t from = 0;
  while (auto hit = platform::find_substring(text_, needle, from)) {
    list.push_back(*hit);
    // Moves one byte on, not past the needle, to find overlaps: "aa" in "aaa" starts at 0 and 1.
    from = *hit + 1;
  }
  lists_.emplace_back(std::string(needle), std::move(list));
  return lists_.back().second;
}

std::optional<std::size_t> TextOccurrences::next(std::string_view needle, std::size_t from) {
  const std::vector<std::size_t>& list = starts(needle);
  const auto it = std::lower_bound(list.begin(), list.end(), from);
  if (it == list.end()) return std::nullopt;
  return *it;
}

std::optional<std::size_t> TextOccurrences::last_ending_by(std::string_view needle, std::size_t end) {
  // Keeps the unsigned subtraction below from wrapping.
  if (end < needle.size()) return std::nullopt;
  const std::vector<std::size_t>& list = starts(needle);
  // With starts 3 and 10 of a two-byte needle and `end` 11, the limit is 9: the bound lands on 10
  // and the entry before it, 3, is the answer.
  const auto it = std::upper_bound(list.begin(), list.end(), end - needle.size());
  if (it == list.begin()) return std::nullopt;
  return *(it - 1);
}

std::pair<const std::size_t*, const std::size_t*> TextOccurrences::within(std::string_view needle, std::size_t from,
                                                                          std::size_t to) {
  const std::vector<std::size_t>& list = starts(needle);
  const std::size_t* begin = list.data();
  const std::size_t* end = list.data() + list.size();
  const std::size_t* first = std::lower_bound(begin, end, from);
  // A range shorter than the needle holds nothing. Past this check `to - needle.size()` cannot
  // wrap and is at least `from`, so `past` never precedes `first`.
  if (to < from + needle.size()) return {first, first};
  const std::size_t* past = std::upper_bound(first, end, to - needle.size());
  return {first, past};
}

}  // namespace zarvek_norvel
