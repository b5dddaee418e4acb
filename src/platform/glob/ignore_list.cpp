// Reading gitignore lines, sorting the patterns of a list into literal tables and one set of
// expressions, and answering the verdict of a path, of its folders, and of a stack of lists.
#include "platform/glob/ignore_list.hpp"

#include <optional>
#include <utility>

#include "platform/glob/direct_glob.hpp"
#include "platform/glob/literal_table.hpp"
#include "platform/regex/regex_set.hpp"
#include "platform/text/utf8.hpp"

namespace platform::glob {

namespace {

using Kind = GlobToken::Kind;

constexpr std::int64_t kNoPattern = -1;

// The line without its trailing spaces; a space escaped by "\" stays.
std::string_view without_trailing_spaces(std::string_view line) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      keep = ++i + 1;
    } else if (line[i] != ' ') {
      keep = i + 1;
    }
  }
  return line.substr(0, keep);
}

// The literal path that the tokens spell ("src/gen"), when they hold nothing but literals and
// separators, none of them at an end.
std::optional<std::string> literal_path(std::span<const GlobToken> tokens) {
  if (tokens.empty() || tokens.front().kind != Kind::Literal || tokens.back().kind != Kind::Literal) {
    return std::nullopt;
  }
  std::string path;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const bool expected_literal = i % 2 == 0;
    if (tokens[i].kind != (expected_literal ? Kind::Literal : Kind::Separator)) return std::nullopt;
    path += expected_literal ? std::string_view(tokens[i].text) : std::string_view("/");
  }
  return path;
}

bool holds_separator_or_depth(std::span<const GlobToken> tokens) {
  for (const GlobToken& token : tokens) {
    if (token.kind == Kind::Separator || token.kind == Kind::AnyDepth) return true;
  }
  return false;
}

struct PatternFlags {
  bool negated = false;
  bool dir_only = false;
};

// The last position of `positions` whose pattern applies to a path of this kind.
std::int64_t last_applicable(std::span<const std::uint32_t> positions, std::span<const PatternFlags> flags,
                             bool is_dir) {
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    if (is_dir || !flags[*it].dir_only) return *it;
  }
  return kNoPattern;
}

}  // namespace

std::expected<std::optional<IgnorePattern>, GlobError> read_ignore_line(std::string_view line) {
  if (line.starts_with('#')) return std::nullopt;
  std::string_view text = without_trailing_spaces(line);
  IgnorePattern pattern;
  if (text.starts_with('!')) {
    pattern.negated = true;
    text.remove_prefix(1);
  }
  if (text.ends_with('/')) {
    pattern.dir_only = true;
    text.remove_suffix(1);
  }
  pattern.anchored = text.find('/') != std::string_view::npos;
  if (text.starts_with('/')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  auto tokens = parse_glob(text, GlobDialect::IgnoreLine);
  if (!tokens) return std::unexpected(tokens.error());
  pattern.tokens = std::move(*tokens);
  // "**/name" matches exactly where "name" does
  if (pattern.anchored && pattern.tokens.size() > 2 && pattern.tokens[0].kind == Kind::AnyDepth &&
      !holds_separator_or_depth(std::span(pattern.tokens).subspan(2))) {
    pattern.tokens.erase(pattern.tokens.begin(), pattern.tokens.begin() + 2);
    pattern.anchored = false;
  }
  return pattern;
}

struct IgnoreList::Compiled {
  std::vector<PatternFlags> flags;
  LiteralTable names;                              // floating "name"
  LiteralTable name_suffixes;                      // floating "*suffix"
  LiteralTable name_prefixes;                      // floating "prefix*"
  LiteralTable paths;                              // anchored "a/b"
  LiteralTable paths_below;                        // anchored "a/b/**"
  DirectGlobs globs;                               // every pattern that no table serves
  std::vector<std::uint32_t> expression_patterns;  // the pattern of each expression, ascending
  std::vector<std::uint32_t> expression_globs;     // ... and its glob
  std::optional<regex::RegexSet> expressions;      // each matches the paths its pattern matches
  std::optional<regex::RegexSet> reach;            // ... or a path below one (folder-only: only below)
  std::vector<std::uint32_t> direct_patterns;      // the patterns matched directly only, ascending
  std::vector<std::uint32_t> direct_globs;         // ... and their globs

  Verdict verdict_of(std::int64_t pattern) const {
    if (pattern == kNoPattern) return Verdict::None;
    return flags[static_cast<std::size_t>(pattern)].negated ? Verdict::Negated : Verdict::Matched;
  }

  // The last pattern of the literal tables that matches `level`, whose last component is `name`.
  std::int64_t last_literal_match(std::string_view level, std::string_view name, bool is_dir) const {
    std::int64_t best = last_applicable(names.find(name), flags, is_dir);
    best = std::max(best, last_applicable(paths.find(level), flags, is_dir));
    for (const std::size_t length : name_suffixes.lengths()) {
      if (length > name.size()) break;
      best = std::max(best, last_applicable(name_suffixes.find(name.substr(name.size() - length)), flags, is_dir));
    }
    for (const std::size_t length : name_prefixes.lengths()) {
      if (length > name.size()) break;
      best = std::max(best, last_applicable(name_prefixes.find(name.substr(0, length)), flags, is_dir));
    }
    for (const std::size_t length : paths_below.lengths()) {
      if (length >= level.size()) break;
      if (level[length] != '/') continue;
      best = std::max(best, last_applicable(paths_below.find(level.substr(0, length)), flags, is_dir));
    }
    return best;
  }

  // `best`, or the last pattern of the expressions that match `level` when it comes after `best`.
  std::int64_t last_expression_match(std::string_view level, bool is_dir, std::int64_t best) const {
    if (!expressions) return best;
    thread_local std::vector<std::size_t> hits;
    expressions->matching(level, hits);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
      const std::int64_t pattern = expression_patterns[*it];
      if (pattern < best) break;
      if (!is_dir && flags[static_cast<std::size_t>(pattern)].dir_only) continue;
      return pattern;
    }
    return best;
  }

  // `best`, or the last pattern matched directly only that matches `level` when it comes after
  // `best`: the patterns are asked from the last one back.
  std::int64_t last_direct_match(std::string_view level, bool is_dir, std::int64_t best) const {
    if (direct_patterns.empty()) return best;
    thread_local SplitPath split;
    split.assign(level);
    for (std::size_t k = direct_patterns.size(); k-- > 0;) {
      const std::int64_t pattern = direct_patterns[k];
      if (pattern < best) break;
      if (!is_dir && flags[static_cast<std::size_t>(pattern)].dir_only) continue;
      if (globs.matches(direct_globs[k], split)) return pattern;
    }
    return best;
  }

  // The set's expressions [first, first + count) asked one by one, for a part whose automaton
  // gave up: whether one matches `text`; with `out`, the positions of all that do.
  bool expressions_one_by_one(std::size_t first, std::size_t count, std::string_view text,
                              std::vector<std::size_t>* out) const {
    thread_local SplitPath split;
    split.assign(text);
    bool any = false;
    for (std::size_t i = first; i < first + count; ++i) {
      if (!globs.matches(expression_globs[i], split)) continue;
      any = true;
      if (out == nullptr) break;
      out->push_back(i);
    }
    return any;
  }

  // The same for the reach expressions: whether the pattern matches the text itself (unless it
  // is folder-only) or a folder above it.
  bool reach_one_by_one(std::size_t first, std::size_t count, std::string_view text,
                        std::vector<std::size_t>* out) const {
    thread_local SplitPath split;
    bool any = false;
    for (std::size_t i = first; i < first + count; ++i) {
      const auto reaches = [&](std::string_view level) {
        split.assign(level);
        return globs.matches(expression_globs[i], split);
      };
      bool reached = !flags[expression_patterns[i]].dir_only && reaches(text);
      for (std::size_t slash = text.find('/'); !reached && slash != std::string_view::npos;
           slash = text.find('/', slash + 1)) {
        reached = reaches(text.substr(0, slash));
      }
      if (!reached) continue;
      any = true;
      if (out == nullptr) break;
      out->push_back(i);
    }
    return any;
  }
};

IgnoreList::Builder::Builder() : Builder(Options{}) {}
IgnoreList::Builder::Builder(Options options) : options_(options), compiled_(std::make_unique<Compiled>()) {}
IgnoreList::Builder::Builder(Builder&&) noexcept = default;
IgnoreList::Builder& IgnoreList::Builder::operator=(Builder&&) noexcept = default;
IgnoreList::Builder::~Builder() = default;

std::expected<void, GlobError> IgnoreList::Builder::add_line(std::string_view line) {
  auto read = read_ignore_line(line);
  if (!read) return std::unexpected(read.error());
  if (!*read) return {};
  IgnorePattern& pattern = **read;
  Compiled& compiled = *compiled_;
  const auto position = static_cast<std::uint32_t>(compiled.flags.size());
  compiled.flags.push_back({pattern.negated, pattern.dir_only});
  const std::vector<GlobToken>& tokens = pattern.tokens;
  const std::size_t n = tokens.size();
  if (!pattern.anchored) {
    if (n == 1 && tokens[0].kind == Kind::Literal) {
      compiled.names.add(tokens[0].text, position);
      return {};
    }
    if (n == 2 && tokens[0].kind == Kind::Star && tokens[1].kind == Kind::Literal) {
      compiled.name_suffixes.add(tokens[1].text, position);
      return {};
    }
    if (n == 2 && tokens[0].kind == Kind::Literal && tokens[1].kind == Kind::Star) {
      compiled.name_prefixes.add(tokens[0].text, position);
      return {};
    }
  } else {
    if (const auto path = literal_path(tokens)) {
      compiled.paths.add(*path, position);
      return {};
    }
    if (n >= 3 && tokens[n - 1].kind == Kind::AnyDepth && tokens[n - 2].kind == Kind::Separator) {
      if (const auto folder = literal_path(std::span(tokens).first(n - 2))) {
        compiled.paths_below.add(*folder, position);
        return {};
      }
    }
  }
  // a floating pattern is the anchored pattern "**/" followed by it
  if (!pattern.anchored) {
    pattern.tokens.insert(pattern.tokens.begin(), {GlobToken::of(Kind::AnyDepth), GlobToken::of(Kind::Separator)});
  }
  const std::uint32_t glob = compiled.globs.add(pattern.tokens);
  if (expression_cost(pattern.tokens) > options_.direct_above_cost) {
    compiled.direct_patterns.push_back(position);
    compiled.direct_globs.push_back(glob);
    return {};
  }
  std::string expression = glob_expression(pattern.tokens, GlobDialect::IgnoreLine, false);
  if (options_.with_parents) reach_expressions_.push_back(expression + (pattern.dir_only ? "/.*" : "(?:/.*)?"));
  expressions_.push_back(std::move(expression));
  compiled.expression_patterns.push_back(position);
  compiled.expression_globs.push_back(glob);
  return {};
}

std::expected<IgnoreList, GlobError> IgnoreList::Builder::build() && {
  // the sets ask the globs of a part whose automaton gives up, through the list's own state,
  // which stays where it is when the list moves
  const Compiled* compiled = compiled_.get();
  if (!expressions_.empty()) {
    auto set = regex::RegexSet::compile(std::move(expressions_), {},
                                        [compiled](std::size_t first, std::size_t count, std::string_view text,
                                                   std::vector<std::size_t>* out) {
                                          return compiled->expressions_one_by_one(first, count, text, out);
                                        });
    if (!set) return std::unexpected(GlobError{set.error().message});
    compiled_->expressions = std::move(*set);
  }
  if (!reach_expressions_.empty()) {
    auto set = regex::RegexSet::compile(std::move(reach_expressions_), {},
                                        [compiled](std::size_t first, std::size_t count, std::string_view text,
                                                   std::vector<std::size_t>* out) {
                                          return compiled->reach_one_by_one(first, count, text, out);
                                        });
    if (!set) return std::unexpected(GlobError{set.error().message});
    compiled_->reach = std::move(*set);
  }
  return IgnoreList(std::move(compiled_));
}

IgnoreList::IgnoreList(std::unique_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
IgnoreList::IgnoreList(IgnoreList&&) noexcept = default;
IgnoreList& IgnoreList::operator=(IgnoreList&&) noexcept = default;
IgnoreList::~IgnoreList() = default;

std::size_t IgnoreList::size() const { return compiled_->flags.size(); }

namespace {

// The last component of a path.
std::string_view last_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The path as expressions and globs read it: UTF-8, with ill-formed bytes replaced.
std::string_view readable(std::string_view path, bool needs_utf8, std::string& storage) {
  if (!needs_utf8 || is_valid_utf8(path)) return path;
  storage = utf8_lossy(path);
  return storage;
}

}  // namespace

Verdict IgnoreList::verdict(std::string_view path, bool is_dir) const {
  const Compiled& c = *compiled_;
  if (c.flags.empty() || path.empty()) return Verdict::None;
  std::string storage;
  path = readable(path, c.globs.size() > 0, storage);
  std::int64_t best = c.last_literal_match(path, last_name(path), is_dir);
  best = c.last_expression_match(path, is_dir, best);
  return c.verdict_of(c.last_direct_match(path, is_dir, best));
}

Verdict IgnoreList::verdict_with_parents(std::string_view path, bool is_dir) const {
  const Compiled& c = *compiled_;
  if (c.flags.empty() || path.empty()) return Verdict::None;
  std::string storage;
  path = readable(path, c.globs.size() > 0, storage);
  // one joint pass says whether any expression matches at some level; most paths meet none. The
  // pass takes the path itself for a file, so a folder asks the expressions level by level.
  const bool ask_expressions = is_dir || !c.reach || c.reach->any_match(path);
  std::string_view level = path;
  while (true) {
    std::int64_t best = c.last_literal_match(level, last_name(level), is_dir);
    if (ask_expressions) best = c.last_expression_match(level, is_dir, best);
    best = c.last_direct_match(level, is_dir, best);
    if (best != kNoPattern) return c.verdict_of(best);
    const std::size_t slash = level.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return Verdict::None;
    level = level.substr(0, slash);
    is_dir = true;
  }
}

Verdict layered_verdict(std::span<const IgnoreLayer> layers, std::string_view path, bool is_dir) {
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    std::string_view relative = path;
    if (!it->folder.empty()) {
      if (!path.starts_with(it->folder) || path.size() <= it->folder.size() + 1 || path[it->folder.size()] != '/') {
        continue;
      }
      relative.remove_prefix(it->folder.size() + 1);
    }
    const Verdict verdict = it->list->verdict(relative, is_dir);
    if (verdict != Verdict::None) return verdict;
  }
  return Verdict::None;
}

}  // namespace platform::glob
