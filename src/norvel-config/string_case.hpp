// The text work of the `convert` transformation: splitting a text into words (at delimiter
// characters and at changes of letter case) and joining them again in one `StringCase`.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norvel_config {

// The value of `toCase`, in declaration order.
enum class StringCase { LowerCase, UpperCase, Capitalize, CamelCase, SnakeCase, KebabCase, PascalCase };
// One entry of `separatedBy`: a change of letter case, or one delimiter character.
enum class Separator { CaseChange, Dash, Dot, Slash, Space, Underscore };

// The names as rule documents write them.
std::string_view string_case_name(StringCase value);
std::string_view separator_name(Separator value);

// Yields the words of a text one at a time, as pieces of it (no copies). Without a separator
// list the delimiters are "-", ".", "/", " " and "_" and case changes split; with a list, only
// what it names splits, so an empty list makes the whole text one word. Empty words are never
// yielded.
class WordSplitter {
 public:
  WordSplitter(std::string_view text, std::optional<std::span<const Separator>> separators);
  std::optional<std::string_view> next_word();

 private:
  enum class CaseState { Lower, Opener, Pending, Disabled };
  bool is_delimiter(char32_t c) const;

  std::string_view text_;
  std::string delimiters_;  // ASCII characters
  std::size_t word_start_ = 0;
  std::size_t position_ = 0;
  CaseState state_;
  std::size_t pending_start_ = 0;  // where the character that made the state pending starts
};

// The converted text; `text` must be valid UTF-8. Never fails.
std::string apply_string_case(StringCase to_case, std::string_view text,
                              std::optional<std::span<const Separator>> separators);

// The lower-cased words joined by `separator`.
std::string join_words(WordSplitter& words, char separator);

}  // namespace norvel_config
