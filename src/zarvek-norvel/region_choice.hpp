// Which regions of a JavaScript-family or Python file a partial parse covers: the top-level
// statements that hold hits, each narrowed to the inner statements of its block that hold hits
// when that is allowed, merged where they touch, and given up (the file is parsed whole) when the
// text holds a NUL byte, the scan is suspect, nothing is left, or the regions cover more than
// 80 % of the text.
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

// Whether the language has a region scanner.
bool has_regions(norvel_language::SupportLang lang);

// `hits` ascending and distinct; `lang` one with a region scanner.
RegionChoice choose_regions(std::string_view text, norvel_language::SupportLang lang, std::span<const std::size_t> hits,
                            bool narrowing_allowed);

// The parser's included ranges of the regions: rows from the regions, column 0 except at the
// end of the text.
std::vector<TSRange> included_ranges(std::string_view text, std::span<const ParseRegion> regions);

}  // namespace zarvek_norvel
