// Blank texts and White_Space words of catalog texts.
#include "zarvek-catalog/unicode_text.hpp"

#include "platform/text/utf8.hpp"

namespace zarvek_catalog {

using platform::is_white_space;
using platform::next_code_point;

// Trimming the start is enough, since whatever remains begins with a character that is not white
// space.
bool is_blank(std::string_view text) { return platform::trim_white_space_start(text).empty(); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  while (at < text.size()) {
    // `next_code_point` moves `at` past the character, so its start is kept for the word bounds: "
    // ab c" gives "ab" from 1 to 3.
    const std::size_t here = at;
    const bool white = is_white_space(next_code_point(text, at));
    if (white && in_word) words.push_back(text.substr(word_start, here - word_start));
    if (!white && !in_word) word_start = here;
    in_word = !white;
  }
  // A word that runs to the end has no white space after it to close it.
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace zarvek_catalog
