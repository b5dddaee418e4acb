// Replacing every match of a rule regular expression, with the `$` expansion of the rule
// language: group numbers and names, braces, `$$`, and `$` that starts no reference.
#include "platform/regex/replace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReplaceRow {
  std::string pattern;
  std::string text;
  std::string by;
  std::string expected;
};

TEST(RegexReplace, Table) {
  const ReplaceRow rows[] = {
      {R"(\s+)", "a  b\t\n c", " ", "a b c"},
      {"b", "abcabc", "[$0]", "a[b]ca[b]c"},
      {"x", "abc", "y", "abc"},                  // no match: unchanged
      {"b", "abc", "$$", "a$c"},                 // $$ is one dollar
      {"b", "abc", "$", "a$c"},                  // a lone dollar stays
      {"b", "abc", "$-", "a$-c"},                // so does one before a non-name character
      {"b", "abc", "${", "a${c"},                // an unclosed brace is no reference
      {"b", "abc", "${}", "a${}c"},              // nor is an empty one
      {"(a)|(b)", "ab", "<$1|$2>", "<a|><|b>"},  // a group that took no part gives nothing
      {"(a)", "a", "$2$9", ""},                  // groups that do not exist give nothing
      {"(a)", "a", "$1b", ""},                   // the name is the whole run: `1b`
      {"(a)", "a", "${1}b", "ab"},
      {"(?P<word>\\w+)", "hi there", "<$word>", "<hi> <there>"},
      {"(?<word>\\w+)", "hi", "${word}s", "his"},
      {"(?<word>\\w+)", "hi", "$words", ""},  // the group `words` does not exist
      {"(\\d+)-(\\d+)", "10-20", "$2-$1", "20-10"},
      {"(a)", "a", "$99999999999999999999999", ""},  // a number too large for any group
      {"", "abc", "-", "-a-b-c-"},                   // empty matches between characters
      {"x*", "axxb", "-", "-a-b-"},                  // no empty match right after "xx"
      {"", "é€", ".", ".é.€."},                      // empty matches step by characters
      {"^", "ab", ">", ">ab"},
      {"b*", "", "x", "x"},
      {"é", "café é", "e", "cafe e"},
  };
  for (const ReplaceRow& row : rows) {
    auto regex = platform::regex::Regex::compile(row.pattern);
    ASSERT_TRUE(regex) << row.pattern;
    EXPECT_EQ(platform::regex::replace_all(*regex, row.text, row.by), row.expected)
        << row.pattern << " in " << row.text << " by " << row.by;
  }
}

}  // namespace
