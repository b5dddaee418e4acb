// Parser of the rule regex dialect: the syntax of the rule language's regular expressions
// (Unicode-aware by default, inline flags i m s U u x, named groups in both spellings, bracket
// classes with nesting and set operations, Unicode properties). It refuses what the dialect
// does not have (look-around, backreferences) and what a text regex cannot mean (byte-mode
// constructs that could match invalid UTF-8), each with its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/regex/ast.hpp"

namespace platform::regex {

struct RegexSyntaxError {
  std::string message;
  std::size_t offset = 0;  // byte offset in the pattern
  // "regex parse error at byte {offset}: {message}"
  std::string display() const;
  friend bool operator==(const RegexSyntaxError&, const RegexSyntaxError&) = default;
};

struct RegexParseOptions {
  // How deep groups, classes and repetitions may nest.
  std::uint32_t nest_limit = 250;
  // The largest count of a counted repetition (what RE2 can run).
  std::uint32_t max_repeat = 1000;
};

std::expected<RegexAst, RegexSyntaxError> parse_regex(std::string_view pattern, const RegexParseOptions& options = {});

}  // namespace platform::regex
