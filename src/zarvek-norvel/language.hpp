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

// None when the language cannot be set on a parser, the runtime refuses the ranges (out of order
// or overlapping), or the parser gives no tree. An empty range list parses the whole text.
std::optional<ParsedSource> parse_source(norvel_language::SupportLang language, platform::Utf8View text,
                                         std::span<const TSRange> included_ranges);

}  // namespace zarvek_norvel
