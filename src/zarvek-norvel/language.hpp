// Parsing a file for the scan: the whole text, or only some byte ranges of it (a region parse),
// each parse counted and bounded by a work budget proportional to what it parses, so that a
// text on which the parser's error recovery runs away stops in bounded time, the same way on
// every machine.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>

#include <tree_sitter/api.h>

#include "norvel-core/source.hpp"
#include "norvel-core/tree_sitter.hpp"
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

// The work a scan's parse of `size` bytes may do: a fixed allowance, so that small files are
// never stopped, and an allowance per byte far above what real sources need (bench-parse_work
// prints what the benchmark corpora need against it).
norvel_core::ParseWork parse_budget(std::size_t size);

// `IncompatibleLanguage` when the language cannot be set on a parser; `NoTree` when the runtime
// refuses the ranges (out of order or overlapping) or the parser gives no tree; `OverBudget`
// when the parse did more than `parse_budget` of the bytes it parses (the text, or the sum of
// the ranges); `OutOfMemory` when the system refused it memory. An empty range list parses the
// whole text.
std::expected<ParsedSource, norvel_core::ParseError> parse_source(norvel_language::SupportLang language,
                                                                  platform::Utf8View text,
                                                                  std::span<const TSRange> included_ranges);

// A whole parse of `text` that reuses `previous`, a whole parse of an earlier text; the same
// tree as `parse_source` of the whole text gives, with the same budget.
std::expected<ParsedSource, norvel_core::ParseError> reparse_source(norvel_language::SupportLang language,
                                                                    platform::Utf8View text,
                                                                    const ParsedSource& previous);

}  // namespace zarvek_norvel
