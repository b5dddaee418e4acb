// Statement starts to regions, merging and narrowing of regions.
#include "zarvek-norvel/parse_region.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

std::optional<std::string_view> leading_word(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(text[0]);
  // "@" stands alone and the name after it is left out, so "@foo" gives "@".
  if (first == '@') return text.substr(0, 1);
  // A digit cannot start a word but can continue one: "a1" is taken whole, "1a" gives none.
  const bool starts_word = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
                           first == '$' || first >= 0x80;
  if (!starts_word) return std::nullopt;
  std::size_t length = 1;
  while (length < text.size() && is_region_word_byte(static_cast<unsigned char>(text[length]))) ++length;
  const std::string_view word = text.substr(0, length);
  // The loop takes bytes of 128 or more without decoding them, so validity is checked over the
  // whole word: "ab" followed by a stray 0xff gives none, not "ab".
  if (!platform::is_valid_utf8(word)) return std::nullopt;
  return word;
}

RegionScan empty_range_scan(std::size_t start, std::size_t end, std::size_t row) {
  // The end is raised to the start when it lies before it, so the region's length never wraps
  // below zero.
  return RegionScan{{ParseRegion{start, std::max(start, end), row, row, std::nullopt, std::nullopt}}, false, {}};
}

std::vector<ParseRegion> regions_from_starts(std::span<const StatementStart> starts, std::size_t range_end,
                                             std::size_t end_row) {
  std::vector<ParseRegion> regions;
  regions.reserve(starts.size());
  // Starts must ascend. Starts at 0 and 10 with a range end of 25 give [0, 10) and [10, 25); text
  // before the first start falls in no region.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const bool last = i + 1 == starts.size();
    ParseRegion region;
    region.start = starts[i].position;
    region.end = last ? range_end : starts[i + 1].position;
    region.start_row = starts[i].row;
    region.end_row = last ? end_row : starts[i + 1].row;
    region.block_indent = starts[i].block_indent;
    regions.push_back(region);
  }
  return regions;
}

std::vector<ParseRegion> merge_touching_regions(std::span<const ParseRegion> regions) {
  std::vector<ParseRegion> merged;
  for (const ParseRegion& region : regions) {
    // Only the last merged region is compared, so the input must be in text order: [0, 5), [5, 9),
    // [12, 15) gives [0, 9), [12, 15). The merged region keeps the body and block indent of its
    // first part.
    if (!merged.empty() && merged.back().end == region.start) {
      merged.back().end = region.end;
      merged.back().end_row = region.end_row;
    } else {
      merged.push_back(region);
    }
  }
  return merged;
}

std::vector<ParseRegion> join_regions_for_parse(std::span<const ParseRegion> regions, std::size_t region_weight) {
  if (regions.size() < 2) return {regions.begin(), regions.end()};
  // gap i lies between region i and region i + 1; they close narrowest first, by (width, place)
  std::vector<std::pair<std::size_t, std::size_t>> gaps;
  gaps.reserve(regions.size() - 1);
  // Three regions [0, 10), [12, 20), [100, 110) with weight 2 hold 28 bytes and cost 28 * 5 = 140.
  // Closing the gap of 2 costs 30 * 4 = 120, closing the gap of 80 too costs 110 * 3 = 330, so
  // only the first gap is closed.
  std::size_t bytes = regions.front().end - regions.front().start;
  for (std::size_t i = 0; i + 1 < regions.size(); ++i) {
    // The widths are unsigned, so regions that overlap or are out of order would wrap to a huge
    // gap.
    gaps.emplace_back(regions[i + 1].start - regions[i].end, i);
    bytes += regions[i + 1].end - regions[i + 1].start;
  }
  std::sort(gaps.begin(), gaps.end());
  // the cost with the first `closing` gaps closed; the cheapest count, the fewest on a tie. The
  // bytes and the regions of a parse are below 2^32 each (the parser's offsets are 32 bits),
  // so their product fits.
  const auto cost = [&](std::size_t parsed, std::size_t closing) {
    return static_cast<std::uint64_t>(parsed) * (region_weight + regions.size() - closing);
  };
  std::size_t best = 0;
  std::uint64_t best_cost = cost(bytes, 0);
  // The search cannot stop at the first rise, because the cost may fall again: three regions of 10
  // bytes with gaps of 12 and weight 1 cost 120, then 126, then 108.
  for (std::size_t closing = 1; closing <= gaps.size(); ++closing) {
    bytes += gaps[closing - 1].first;
    if (const std::uint64_t here = cost(bytes, closing); here < best_cost) {
      best = closing;
      best_cost = here;
    }
  }
  if (best == 0) return {regions.begin(), regions.end()};
  std::vector<bool> closed(regions.size(), false);
  // Sorting by width lost the text order; one flag per gap brings it back for the pass below,
  // where region i looks at the gap on its left.
  for (std::size_t k = 0; k < best; ++k) closed[gaps[k].second] = true;
  std::vector<ParseRegion> joined;
  joined.reserve(regions.size() - best);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (i > 0 && closed[i - 1]) {
      joined.back().end = regions[i].end;
      joined.back().end_row = regions[i].end_row;
    } else {
      joined.push_back(regions[i]);
    }
  }
  return joined;
}

std::span<const std::size_t> hits_within(std::span<const std::size_t> hits, std::size_t start, std::size_t end) {
  const auto first = std::lower_bound(hits.begin(), hits.end(), start);
  // The bounds are half-open: hits 3, 8, 12 within [8, 12) give only 8. The result is a view into
  // the caller's hits and must not outlive them.
  const auto past = std::lower_bound(first, hits.end(), end);
  return {first, past};
}

std::optional<std::vector<std::size_t>> regions_holding(std::span<const ParseRegion> inner,
                                                        std::span<const std::size_t> hits) {
  if (inner.empty()) return std::nullopt;
  // Without hits this stays an empty list, which differs from none: the caller may then drop every
  // inner region.
  std::vector<std::size_t> holding;
  for (const std::size_t hit : hits) {
    if (hit < inner.front().start || hit >= inner.back().end) return std::nullopt;
    // the first inner region that ends after the hit; hits ascend, so holders never go back
    const auto holder = std::upper_bound(inner.begin(), inner.end(), hit,
                                         [](std::size_t offset, const ParseRegion& r) { return offset < r.end; });
    const auto index = static_cast<std::size_t>(holder - inner.begin());
    if (holding.empty() || holding.back() != index) holding.push_back(index);
  }
  return holding;
}

void narrow_region(const ParseRegion& region, const ParseRegion& header, std::span<const ParseRegion> inner,
                   const std::optional<ParseRegion>& footer, std::span<const std::size_t> hits,
                   std::vector<ParseRegion>& out) {
  const auto holding = regions_holding(inner, hits_within(hits, region.start, region.end));
  // A hit in the header or footer gives no holders, and the region is then kept whole, as it is
  // when there are not two inner regions to choose between.
  if (inner.size() <= 1 || !holding) {
    out.push_back(region);
    return;
  }
  // Header, holders and footer are appended in text order, which the merging and joining steps
  // rely on; neighbours that touch are left separate here.
  out.push_back(header);
  for (const std::size_t index : *holding) out.push_back(inner[index]);
  if (footer) out.push_back(*footer);
}

}  // namespace zarvek_norvel
