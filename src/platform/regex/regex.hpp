// A compiled rule regular expression: the dialect parsed by our own parser, emitted as an RE2
// pattern and run by RE2 (linear time in the text, so no pattern can stall a scan); a plain
// literal with text anchors is tested without RE2. Copies share the compiled program;
// matching is safe from many threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/regex/anchored_literal.hpp"
#include "platform/regex/ast.hpp"
#include "platform/regex/parser.hpp"

namespace re2 {
class RE2;
}

namespace platform::regex {

struct RegexOptions {
  std::size_t size_limit = 10485760;     // compiled program, bytes
  std::size_t dfa_size_limit = 2097152;  // lazy automaton cache, bytes
  std::uint32_t nest_limit = 250;
};

struct RegexError {
  enum class Kind { Syntax, SizeLimit, Engine };
  Kind kind;
  // The syntax error's text; "Compiled regex exceeds size limit of {} bytes."; or the
  // engine's own message.
  std::string message;

  const std::string& display() const { return message; }
};

class Regex {
 public:
  static std::expected<Regex, RegexError> compile(std::string_view pattern, const RegexOptions& options = {});

  // Whether the expression matches anywhere in `text` (an unanchored search).
  bool is_match(std::string_view text) const;
  // The byte range of the leftmost-first match starting at or after `start`.
  std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view text, std::size_t start = 0) const;

  // A byte range of the text, or none for a group that took no part in the match.
  using GroupRange = std::optional<std::pair<std::size_t, std::size_t>>;
  // The leftmost-first match starting at or after `start`: fills `groups` with the whole
  // match (index 0) and every capture group; false, leaving `groups` unspecified, when none.
  bool captures(std::string_view text, std::size_t start, std::vector<GroupRange>& groups) const;
  // The number of capture groups, the whole match not counted.
  std::size_t group_count() const;
  // The index of the group of that name.
  std::optional<std::size_t> group_index(std::string_view name) const;

  const std::string& pattern() const { return compiled_->pattern; }
  const std::string& re2_pattern() const { return compiled_->re2_pattern; }
  const RegexAst& ast() const { return compiled_->ast; }

 private:
  struct Compiled {
    std::string pattern;
    std::string re2_pattern;
    RegexAst ast;
    std::unique_ptr<re2::RE2> program;
    std::optional<AnchoredLiteral> literal;  // the expression as a plain literal, when it is one
    ~Compiled();
  };
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform::regex
