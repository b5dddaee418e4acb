// Which regions of a JavaScript-family or Python file a partial parse covers: the top-level
// statements that hold hits, each narrowed to the inner statements of its block that hold hits
// when that is allowed, merged where they touch, joined across their narrowest gaps where their
// number would cost the parse more than the text between them, and given up (the file is parsed
// whole) when the text holds a NUL byte, the scan is suspect, nothing is left, or the regions
// cover more than 80 % of the text. The hits are where matches may start, or, for the comments
// of a JavaScript-family file, where the comments that are wanted lie.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "norvel-language/support_lang.hpp"
#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

struct RegionChoice {
  enum class Outcome { Regions, Suspect, NoRegion, TooLarge };
  Outcome outcome = Outcome::NoRegion;
  std::vector<ParseRegion> regions;  // for `Regions`: in text order, not touching
  std::size_t total = 0;             // the sum of their lengths
};

// What one region adds to the cost of a region parse, in bytes parsed: the parser looks for the
// region of every token it reads through the regions from the first, so a parse costs about its
// bytes times (this weight + its number of regions). Measured on the JavaScript and Python
// grammars, a region costs each byte about a two-thousandth of its parse; the weight is set
// lower, so that a file with thousands of regions (one for each of its many hits) has them
// joined across their narrowest gaps before their number costs it much: a parse of this many
// regions takes about half as long again as its bytes alone.
inline constexpr std::size_t kRegionParseWeight = 1024;

// Whether the language has a region scanner.
bool has_regions(norvel_language::SupportLang lang);

// `hits` ascending and distinct; `lang` one with a region scanner.
RegionChoice choose_regions(std::string_view text, norvel_language::SupportLang lang, std::span<const std::size_t> hits,
                            bool narrowing_allowed);

// Which regions of a JavaScript-family text a parse for the comments at `hits` (ascending and
// distinct) covers, so that the grammar reads them there as in the whole text: the top-level
// statements that hold hits, each with the statement before it when it does not begin with a
// declaration word (it follows a declaration, which may not be left out); each narrowed into its
// widest block, keeping the lines before and after the block and the block's statements that
// hold hits, each narrowed the same way in turn. A comment never crosses the end of a statement,
// so each comment at a hit lies whole in one region. Given up as `choose_regions` gives up;
// `Suspect` for a language without the statement scanner of the JavaScript family.
RegionChoice choose_comment_regions(std::string_view text, norvel_language::SupportLang lang,
                                    std::span<const std::size_t> hits);

// The parser's included ranges of the regions: rows from the regions, column 0 except at the
// end of the text.
std::vector<TSRange> included_ranges(std::string_view text, std::span<const ParseRegion> regions);

}  // namespace zarvek_norvel
