// Choosing, narrowing and converting the regions of a partial parse.
#include "zarvek-norvel/region_choice.hpp"

#include <algorithm>

#include "zarvek-norvel/js_regions.hpp"
#include "zarvek-norvel/python_regions.hpp"

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

bool is_js_family(SupportLang lang) {
  return lang == SupportLang::JavaScript || lang == SupportLang::TypeScript || lang == SupportLang::Tsx;
}

void narrow_js(std::string_view text, const ParseRegion& region, std::span<const std::size_t> hits,
               std::vector<ParseRegion>& out) {
  const auto [open, close] = *region.body;
  const std::size_t first_feed = text.find('\n', open + 1);
  if (first_feed == std::string_view::npos || first_feed >= close) return out.push_back(region);
  for (std::size_t i = open + 1; i < first_feed; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return out.push_back(region);
  }
  const std::size_t first_line = first_feed + 1;
  const std::size_t last_feed = close == 0 ? std::string_view::npos : text.rfind('\n', close - 1);
  if (last_feed == std::string_view::npos || last_feed < first_line) return out.push_back(region);
  const std::size_t last_line = last_feed + 1;
  for (std::size_t i = last_line; i < close; ++i) {
    if (text[i] != ' ' && text[i] != '\t') return out.push_back(region);
  }
  const std::size_t first_row =
      region.start_row +
      static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(region.start),
                                          text.begin() + static_cast<std::ptrdiff_t>(first_line), '\n'));
  const RegionScan inner = js_regions(text, first_line, last_line, first_row, true);
  const ParseRegion header{region.start, first_line, region.start_row, first_row, std::nullopt, region.block_indent};
  const std::size_t footer_row = inner.regions.empty() ? first_row : inner.regions.back().end_row;
  const ParseRegion footer{last_line, region.end, footer_row, region.end_row, std::nullopt, region.block_indent};
  narrow_region(region, header, inner.regions, footer, hits, out);
}

void narrow_python(std::string_view text, const ParseRegion& region, std::span<const std::size_t> hits,
                   std::vector<ParseRegion>& out) {
  const RegionScan inner = python_regions(text, region.start, region.end, region.start_row, *region.block_indent);
  if (inner.regions.empty()) return out.push_back(region);
  narrow_region(region, inner.regions.front(), std::span<const ParseRegion>(inner.regions).subspan(1), std::nullopt,
                hits, out);
}

}  // namespace

bool has_regions(SupportLang lang) { return is_js_family(lang) || lang == SupportLang::Python; }

void narrow_kept_region(std::string_view text, SupportLang lang, const ParseRegion& region,
                        std::span<const std::size_t> hits, std::vector<ParseRegion>& out) {
  if (is_js_family(lang) && region.body) return narrow_js(text, region, hits, out);
  if (lang == SupportLang::Python && region.block_indent) return narrow_python(text, region, hits, out);
  out.push_back(region);
}

RegionChoice choose_regions(std::string_view text, SupportLang lang, std::span<const std::size_t> hits,
                            bool narrowing_allowed) {
  RegionChoice choice;
  const RegionScan scan = is_js_family(lang) ? js_regions(text, 0, text.size(), 0, false)
                                             : python_regions(text, 0, text.size(), 0, 0);
  if (scan.suspect) {
    choice.outcome = RegionChoice::Outcome::Suspect;
    return choice;
  }
  std::vector<ParseRegion> kept;
  std::size_t cursor = 0;
  for (const std::size_t hit : hits) {
    while (cursor < scan.regions.size() && scan.regions[cursor].end <= hit) ++cursor;
    if (cursor == scan.regions.size()) break;
    if (kept.empty() || kept.back().start != scan.regions[cursor].start) kept.push_back(scan.regions[cursor]);
  }
  std::vector<ParseRegion> narrowed;
  if (narrowing_allowed) {
    for (const ParseRegion& region : kept) narrow_kept_region(text, lang, region, hits, narrowed);
  } else {
    narrowed = std::move(kept);
  }
  choice.regions = merge_touching_regions(narrowed);
  if (choice.regions.empty()) return choice;
  for (const ParseRegion& region : choice.regions) choice.total += region.end - region.start;
  choice.outcome = 5 * choice.total > 4 * text.size() ? RegionChoice::Outcome::TooLarge
                                                      : RegionChoice::Outcome::Regions;
  return choice;
}

std::vector<TSRange> included_ranges(std::string_view text, std::span<const ParseRegion> regions) {
  const std::size_t last_feed = text.rfind('\n');
  const std::size_t last_line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  const auto column = [&](std::size_t offset) {
    return offset == text.size() ? static_cast<std::uint32_t>(offset - last_line_start) : 0u;
  };
  std::vector<TSRange> ranges;
  ranges.reserve(regions.size());
  for (const ParseRegion& region : regions) {
    ranges.push_back(TSRange{TSPoint{static_cast<std::uint32_t>(region.start_row), column(region.start)},
                             TSPoint{static_cast<std::uint32_t>(region.end_row), column(region.end)},
                             static_cast<std::uint32_t>(region.start), static_cast<std::uint32_t>(region.end)});
  }
  return ranges;
}

}  // namespace zarvek_norvel
