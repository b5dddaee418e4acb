// Cutting patterns into chains and building a group's chain matcher.
#include "zarvek-norvel/chains.hpp"

#include <tree_sitter/api.h>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/invariant.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

bool has_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (platform::is_white_space(platform::next_code_point(text, i))) return true;
  }
  return false;
}

bool has_ascii_alnum(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool is_name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The byte ranges of the meta-variables of prepared pattern text: a run of sigils ("$" or the
// language's substitute) and the name after it. A leaf that overlaps one is part of a
// meta-variable even when the grammar cut the variable into its sigil and its name.
std::vector<std::pair<std::size_t, std::size_t>> meta_var_ranges(std::string_view text, char32_t sigil) {
  const std::string substitute = platform::utf8_encode(sigil);
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size()) {
      if (text[i] == '$') {
        ++i;
      } else if (text.substr(i).starts_with(substitute)) {
        i += substitute.size();
      } else {
        break;
      }
    }
    if (i == start) {
      ++i;
      continue;
    }
    while (i < text.size() && is_name_char(text[i])) ++i;
    ranges.emplace_back(start, i);
  }
  return ranges;
}

// Whether `token` is an anonymous token of the grammar, which the gap steps pass over.
bool is_gap_token(const ChainMatcher& matcher, std::string_view token) {
  const auto& tokens = matcher.tokens_by_first_byte[static_cast<unsigned char>(token.front())];
  return std::binary_search(tokens.begin(), tokens.end(), token);
}

std::size_t chain_hash(const Chain& chain) {
  std::size_t hash = std::hash<std::size_t>{}(chain.anchor);
  for (const std::string& link : chain.links) {
    hash = hash * 1099511628211U ^ std::hash<std::string_view>{}(link);
  }
  return hash;
}

bool overlaps_any(const std::vector<std::pair<std::size_t, std::size_t>>& ranges, std::size_t start, std::size_t end) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), start,
                                   [](std::size_t offset, const auto& range) { return offset < range.second; });
  return it != ranges.end() && it->first < end;
}

}  // namespace

std::vector<std::string> anonymous_kind_names(const TSLanguage* language) {
  std::vector<std::string> names;
  const std::uint32_t count = ts_language_symbol_count(language);
  for (std::uint32_t id = 0; id < count; ++id) {
    const auto symbol = static_cast<TSSymbol>(id);
    if (ts_language_symbol_type(language, symbol) != TSSymbolTypeAnonymous) continue;
    const char* name = ts_language_symbol_name(language, symbol);
    if (name == nullptr) continue;
    const std::string_view text(name);
    if (text.empty() || has_white_space(text)) continue;
    names.emplace_back(text);
  }
  return names;
}

ChainMatcher start_chain_matcher(SupportLang lang) {
  ChainMatcher matcher;
  const norvel_language::LanguageHandle grammar = norvel_language::ts_language_of(lang);
  std::vector<std::string> names = anonymous_kind_names(grammar.get());
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    matcher.tokens_by_last_byte[static_cast<unsigned char>(name.back())].push_back(name);
    matcher.tokens_by_first_byte[static_cast<unsigned char>(name.front())].push_back(name);
  }
  matcher.comment_syntax = comment_syntax_of(lang);
  matcher.token_characters = TokenCharacters::of(lang);
  matcher.pattern_language = lang;
  return matcher;
}

std::optional<ChainMatcher> finish_chain_matcher(ChainMatcher matcher) {
  matcher.missing_tokens.reset();
  matcher.chains_by_hash = {};
  matcher.pattern_leaves = {};
  if (matcher.chains.empty()) return std::nullopt;
  std::vector<std::string> anchors;
  anchors.reserve(matcher.chains.size());
  for (const Chain& chain : matcher.chains) anchors.push_back(chain.links[chain.anchor]);
  auto automaton = platform::regex::LiteralAutomaton::build(anchors);
  if (!automaton) platform::invariant_failure("chain anchors are plain literals");
  matcher.anchor_automaton = std::move(*automaton);
  return matcher;
}

std::size_t intern_chain(ChainMatcher& matcher, Chain chain) {
  const std::size_t hash = chain_hash(chain);
  const auto [first, last] = matcher.chains_by_hash.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    ++matcher.chain_comparisons;
    if (matcher.chains[it->second] == chain) return it->second;
  }
  matcher.chains.push_back(std::move(chain));
  matcher.chains_by_hash.emplace(hash, matcher.chains.size() - 1);
  return matcher.chains.size() - 1;
}

namespace {

std::vector<std::size_t> chains_of_leaves(ChainMatcher& matcher, const norvel_core::ParsedLeaves& parsed) {
  if (parsed.has_error) return {};
  const SupportLang lang = matcher.pattern_language;
  const std::string_view text = parsed.text;
  const char32_t sigil = norvel_language::meta_var_char(lang);
  const auto variables = meta_var_ranges(text, sigil);
  if (!matcher.missing_tokens) matcher.missing_tokens = std::make_shared<MissingTokens>(lang);
  MissingTokens& missing = *matcher.missing_tokens;
  const norvel_language::LanguageHandle grammar = norvel_language::ts_language_of(lang);

  std::vector<std::size_t> indices;
  std::vector<std::string> run;
  // the byte range of the previous token's parent; none after a meta-variable (a plain pair and
  // a flag: g++ misreads an optional pair here as uninitialised)
  bool has_remembered = false;
  std::pair<std::uint32_t, std::uint32_t> remembered{0, 0};
  // A finished run with a link that holds a letter or digit becomes a chain, interned at once:
  // a pattern's runs are never all held together.
  const auto finish_run = [&] {
    const auto anchor = std::find_if(run.begin(), run.end(), [](const std::string& l) { return has_ascii_alnum(l); });
    if (anchor != run.end()) {
      const auto anchor_index = static_cast<std::size_t>(anchor - run.begin());
      indices.push_back(intern_chain(matcher, Chain{std::move(run), anchor_index}));
    }
    run.clear();
  };
  for (const norvel_core::ParsedLeaf& node : parsed.leaves) {
    const std::string_view leaf = text.substr(node.start, node.end - node.start);
    if (overlaps_any(variables, node.start, node.end)) {
      finish_run();
      has_remembered = false;
    } else if (std::string_view(ts_language_symbol_name(grammar.get(), node.kind_id)).find("comment") !=
               std::string_view::npos) {
      // comments are invisible to chains
    } else {
      // An anonymous token matches by its kind alone, so one that the parser inserted as
      // missing (zero-width, as the ")" of "foo(1;") matches it too: a chain must not require
      // a token the parser may supply. Such a token is left out of the run, and the gap steps
      // pass over it where it stands; one that no gap step knows by its text ends the run.
      const bool optional = !node.named && missing.may_be_missing(node.grammar_kind_id);
      if (optional && !is_gap_token(matcher, leaf)) {
        finish_run();
        has_remembered = false;
      } else {
        if (has_remembered && (node.start < remembered.first || node.end > remembered.second)) finish_run();
        has_remembered = node.parent != norvel_core::ParsedLeaf::kNoParent;
        if (has_remembered) remembered = parsed.parents[node.parent];
        if (!optional) run.emplace_back(leaf);
      }
    }
  }
  finish_run();
  return indices;
}

}  // namespace

void take_pattern_leaves(ChainMatcher& matcher, norvel_config::NorvelRule& rule) {
  if (auto* pattern = std::get_if<norvel_config::NorvelRule::Pattern>(&rule.value)) {
    if (auto leaves = pattern->pattern.take_parsed_leaves()) {
      const std::string_view text = leaves->text;
      matcher.pattern_leaves.try_emplace(text, std::move(leaves));
    }
  }
  norvel_config::for_each_sub_rule(rule, [&]<class Rule>(Rule& sub) {
    if constexpr (!std::is_const_v<Rule>) take_pattern_leaves(matcher, sub);
  });
}

std::vector<std::size_t> chains_of_pattern(ChainMatcher& matcher, std::string_view pattern) {
  const SupportLang lang = matcher.pattern_language;
  const norvel_core::CowText prepared = norvel_core::preprocess_pattern(lang, pattern);
  if (const auto kept = matcher.pattern_leaves.find(prepared.view()); kept != matcher.pattern_leaves.end()) {
    return chains_of_leaves(matcher, *kept->second);
  }
  const auto view = platform::Utf8View::validate(prepared.view());
  if (!view) return {};
  auto root = norvel_core::parse_text(*view, lang);
  if (!root) platform::invariant_failure("should parse");
  return chains_of_leaves(matcher, norvel_core::parsed_leaves(*root));
}

}  // namespace zarvek_norvel
