// RE2 adapter of the rule regex dialect.
#include "platform/regex/regex.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include "platform/regex/emit.hpp"

namespace platform::regex {

// Compiles a pattern into an RE2 program and answers match, position and group queries on text
// with it. Compilation parses the pattern, writes the tree out again in RE2's syntax and hands
// that to RE2, so syntax errors come from the parser and the rest from the engine. The queries
// read the finished state and report positions as byte offsets into the whole text.
Regex::Compiled::~Compiled() = default;

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern, const RegexOptions& options) {
  RegexParseOptions parse_options;
  parse_options.nest_limit = options.nest_limit;
  auto ast = parse_regex(pattern, parse_options);
  if (!ast) return std::unexpected(RegexError{RegexError::Kind::Syntax, ast.error().display()});
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  // Must run before the tree is moved into `compiled` on the next line; the literal is then read
  // from its new place.
  compiled->re2_pattern = emit_re2(*ast);
  compiled->ast = std::move(*ast);
  compiled->literal = anchored_literal(compiled->ast);
  RE2::Options re2_options;
  re2_options.set_encoding(RE2::Options::EncodingUTF8);
  re2_options.set_log_errors(false);
  // RE2 gives about two thirds of its budget to the program and the rest to its automata
  re2_options.set_max_mem(static_cast<int64_t>(options.size_limit + options.size_limit / 2));
  compiled->program = std::make_unique<RE2>(compiled->re2_pattern, re2_options);
  if (!compiled->program->ok()) {
    const RE2::ErrorCode code = compiled->program->error_code();
    // Both codes mean the pattern is too big, not malformed, so they are reported together as the
    // size limit.
    if (code == RE2::ErrorPatternTooLarge || code == RE2::ErrorRepeatSize) {
      return std::unexpected(
          RegexError{RegexError::Kind::SizeLimit,
                     fmt::format("Compiled regex exceeds size limit of {} bytes.", options.size_limit)});
    }
    return std::unexpected(RegexError{RegexError::Kind::Engine, compiled->program->error()});
  }
  return Regex(std::move(compiled));
}

bool Regex::is_match(std::string_view text) const {
  if (compiled_->literal) return compiled_->literal->is_match(text);
  // Asking for no submatches lets RE2 answer yes or no without locating the match.
  return compiled_->program->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::find(std::string_view text, std::size_t start) const {
  // A start equal to the size is allowed, since an empty match can still lie at the end.
  if (start > text.size()) return std::nullopt;
  re2::StringPiece match;
  // The whole text is passed with a start, not a cut-off tail, so `^` and `\b` still see what
  // comes before it.
  if (!compiled_->program->Match(text, start, text.size(), RE2::UNANCHORED, &match, 1)) return std::nullopt;
  const auto begin = static_cast<std::size_t>(match.data() - text.data());
  return std::pair{begin, begin + match.size()};
}

bool Regex::captures(std::string_view text, std::size_t start, std::vector<GroupRange>& groups) const {
  if (start > text.size()) return false;
  const std::size_t count = group_count() + 1;
  std::vector<re2::StringPiece> pieces(count);
  if (!compiled_->program->Match(text, start, text.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(count))) {
    return false;
  }
  groups.assign(count, std::nullopt);
  for (std::size_t i = 0; i < count; ++i) {
    // A null pointer marks a group that took no part, unlike one that matched the empty string.
    // For `(a)|(b)` on `b`, group 1 stays empty and group 2 is 0 to 1.
    if (pieces[i].data() == nullptr) continue;
    const auto begin = static_cast<std::size_t>(pieces[i].data() - text.data());
    groups[i] = std::pair{begin, begin + pieces[i].size()};
  }
  return true;
}

std::size_t Regex::group_count() const {
  return static_cast<std::size_t>(compiled_->program->NumberOfCapturingGroups());
}

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
  const auto& named = compiled_->program->NamedCapturingGroups();
  const auto found = named.find(std::string(name));
  if (found == named.end()) return std::nullopt;
  return static_cast<std::size_t>(found->second);
}

}  // namespace platform::regex
