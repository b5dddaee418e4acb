// Parsing a file for the scan: the whole text, or only some byte ranges of it (a region parse),
// with the calling thread's own parser of the language (one per thread and language, created on
// first use and kept for the thread's life; never shared, so parsing takes no lock).
#pragma once

#include <optional>
#include <span>

#include <tree_sitter/api.h>

#include "norvel-core/source.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

// A parsed file: a copy of the whole text and its tree (also for a parse of included ranges),
// the document that the nodes of a walk belong to.
struct ParsedSource {
  norvel_core::SyntaxRoot root;
  norvel_language::SupportLang language;
};

// The syntax tree of an editor buffer, kept from one version of the buffer to the next so that
// the next version is parsed as an edit of it. It holds a whole parse (never a region parse)
// together with the text it was parsed from, so any later text can follow it, however many
// versions lie between. Owned by the buffer; used by one thread at a time.
struct KeptTree {
  std::optional<ParsedSource> whole;
};

// None when the language cannot be set on a parser, the runtime refuses the ranges (out of order
// or overlapping), or the parser gives no tree. An empty range list parses the whole text.
std::optional<ParsedSource> parse_source(norvel_language::SupportLang language, platform::Utf8View text,
                                         std::span<const TSRange> included_ranges);

// A whole parse of `text` that reuses `previous`, a whole parse of an earlier text; the same
// tree as `parse_source` of the whole text gives.
std::optional<ParsedSource> reparse_source(norvel_language::SupportLang language, platform::Utf8View text,
                                           const ParsedSource& previous);

}  // namespace zarvek_norvel
