// Statement starts to regions, merging and narrowing of regions.
#include "zarvek-norvel/parse_region.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

std::optional<std::string_view> leading_word(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first == '@') return text.substr(0, 1);
  const bool starts_word = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
                           first == '$' || first >= 0x80;
  if (!starts_word) return std::nullopt;
  std::size_t length = 1;
  while (length < text.size() && is_region_word_byte(static_cast<unsigned char>(text[length]))) ++length;
  const std::string_view word = text.substr(0, length);
  if (!platform::is_valid_utf8(word)) return std::nullopt;
  return word;
}

RegionScan empty_range_scan(std::size_t start, std::size_t end, std::size_t row) {
  return RegionScan{{ParseRegion{start, std::max(start, end), row, row, std::nullopt, std::nullopt}}, false};
}

std::vector<ParseRegion> regions_from_starts(std::span<const StatementStart> starts, std::size_t range_end,
                                             std::size_t end_row) {
  std::vector<ParseRegion> regions;
  regions.reserve(starts.size());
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
    if (!merged.empty() && merged.back().end == region.start) {
      merged.back().end = region.end;
      merged.back().end_row = region.end_row;
    } else {
      merged.push_back(region);
    }
  }
  return merged;
}

void narrow_region(const ParseRegion& region, const ParseRegion& header, std::span<const ParseRegion> inner,
                   const std::optional<ParseRegion>& footer, std::span<const std::size_t> hits,
                   std::vector<ParseRegion>& out) {
  const auto first_hit = std::lower_bound(hits.begin(), hits.end(), region.start);
  const auto past_hits = std::lower_bound(first_hit, hits.end(), region.end);
  const std::span<const std::size_t> considered(first_hit, past_hits);
  const bool keep_whole = inner.size() <= 1 || std::any_of(considered.begin(), considered.end(), [&](std::size_t hit) {
                            return hit < inner.front().start || hit >= inner.back().end;
                          });
  if (keep_whole) {
    out.push_back(region);
    return;
  }
  out.push_back(header);
  std::size_t next_inner = 0;  // inner regions before this one have been appended or passed over
  for (const std::size_t hit : considered) {
    // the first inner region that ends after the hit; hits ascend, so holders never go back
    const auto holder = std::upper_bound(inner.begin(), inner.end(), hit,
                                         [](std::size_t offset, const ParseRegion& r) { return offset < r.end; });
    const auto index = static_cast<std::size_t>(holder - inner.begin());
    if (holder == inner.end() || index < next_inner) continue;
    out.push_back(*holder);
    next_inner = index + 1;
  }
  if (footer) out.push_back(*footer);
}

}  // namespace zarvek_norvel
