// Whole and ranged parses of a file.
#include "zarvek-norvel/language.hpp"

#include "norvel-core/tree_sitter.hpp"

namespace zarvek_norvel {

std::optional<ParsedSource> parse_source(norvel_language::SupportLang language, platform::Utf8View text,
                                         std::span<const TSRange> included_ranges) {
  auto root = included_ranges.empty() ? norvel_core::parse_text(text, language)
                                      : norvel_core::parse_text_ranges(text, language, included_ranges);
  if (!root) return std::nullopt;
  return ParsedSource{std::move(*root), language};
}

std::optional<ParsedSource> reparse_source(norvel_language::SupportLang language, platform::Utf8View text,
                                           const ParsedSource& previous) {
  auto root = norvel_core::reparse_text(text, language, previous.root);
  if (!root) return std::nullopt;
  return ParsedSource{std::move(*root), language};
}

}  // namespace zarvek_norvel
