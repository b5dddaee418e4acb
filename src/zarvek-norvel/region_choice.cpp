// Choosing, narrowing and converting the regions of a partial parse.
#include "zarvek-norvel/region_choice.hpp"

#include <algorithm>
#include <optional>

#include "zarvek-norvel/js_regions.hpp"
#include "zarvek-norvel/python_regions.hpp"

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

bool is_js_family(SupportLang lang) {
  return lang == SupportLang::JavaScript || lang == SupportLang::TypeScript || lang == SupportLang::Tsx;
}

JsDialect js_dialect(SupportLang lang) {
  if (lang == SupportLang::TypeScript) return JsDialect::TypeScript;
  return lang == SupportLang::Tsx ? JsDialect::Tsx : JsDialect::JavaScript;
}

// How deep narrowing goes into blocks within blocks: it ends long before deeply nested code
// could exhaust the stack (a level takes two small frames), and even generated code rarely
// nests blocks that hold hits deeper.
constexpr std::size_t kMostNarrowingLevels = 128;

// The work of narrowing one kept region, counted in steps (a statement looked at, a block passed
// on the way out from a hit), is at most this many steps a byte of the region: blocks nested
// far deeper than narrowing goes would otherwise have it walk their depth again at every level.
// Past it, the region being narrowed stays whole, as wide as the level above left it. Counted,
// never timed, so the regions do not depend on the machine.
constexpr std::size_t kNarrowingStepsPerByte = 2;

// Takes `steps` from those left; false, leaving none, when fewer are left.
bool take_steps(std::size_t& steps_left, std::size_t steps) {
  if (steps > steps_left) {
    steps_left = 0;
    return false;
  }
  steps_left -= steps;
  return true;
}

void narrow_js(const JsBlocks& blocks, const ParseRegion& region, std::span<const std::size_t> hits,
               std::vector<ParseRegion>& out, std::size_t level, std::size_t& steps_left);

// Narrows `region` into the lines of `block`: the header up to its first line, the inner
// statements that hold hits (each narrowed in turn), the footer from its last line. False, with
// nothing appended, when the block has no such lines or they do not hold every hit of the region,
// or when the steps run out.
bool narrow_js_into(const JsBlocks& blocks, const ParseRegion& region, std::size_t block,
                    std::span<const std::size_t> considered, std::vector<ParseRegion>& out, std::size_t level,
                    std::size_t& steps_left) {
  const std::optional<std::vector<ParseRegion>> inner = blocks.statements(block);
  if (!inner || !take_steps(steps_left, inner->size())) return false;
  const auto holding = regions_holding(*inner, considered);
  if (!holding) return false;
  const JsBlocks::Block& lines = blocks.block(block);
  out.push_back(ParseRegion{region.start, lines.first_line, region.start_row, lines.first_row, std::nullopt,
                            region.block_indent});
  for (const std::size_t index : *holding) {
    narrow_js(blocks, (*inner)[index], considered, out, level + 1, steps_left);
  }
  out.push_back(ParseRegion{lines.last_line, region.end, inner->back().end_row, region.end_row, std::nullopt,
                            region.block_indent});
  return true;
}

// A statement's last top-level block when its lines hold every hit (top-level statements have
// it), else the outermost block whose lines do; the statements of that block that hold hits,
// each narrowed the same way in turn, with the lines before and after the block.
void narrow_js(const JsBlocks& blocks, const ParseRegion& region, std::span<const std::size_t> hits,
               std::vector<ParseRegion>& out, std::size_t level, std::size_t& steps_left) {
  const std::span<const std::size_t> considered = hits_within(hits, region.start, region.end);
  if (considered.empty() || level >= kMostNarrowingLevels) return out.push_back(region);
  if (region.body) {
    const std::optional<std::size_t> body = blocks.block_opening_at(region.body->first);
    if (body && narrow_js_into(blocks, region, *body, considered, out, level, steps_left)) return;
  }
  const std::optional<std::size_t> block =
      blocks.enclosing_block(region.start, region.end, considered.front(), considered.back(), steps_left);
  if (block && narrow_js_into(blocks, region, *block, considered, out, level, steps_left)) return;
  out.push_back(region);
}

// The widest block of region `index` of a scan, when it measured one.
std::optional<BlockLines> widest_block_of(const RegionScan& scan, std::size_t index) {
  return index < scan.widest_blocks.size() ? scan.widest_blocks[index] : std::nullopt;
}

// The bytes that the nested scans of narrowing one kept region for comments read, over all its
// levels, are at most this many a byte of the region: blocks nested deep, each holding a hit,
// would otherwise have each level read again what the level above read. The wrappers of real
// bundles nest a few blocks that each hold nearly all of the one around them, which this leaves
// room for. Past it, the region being narrowed stays whole. Counted, never timed.
constexpr std::size_t kCommentScanBytesPerByte = 8;

// Narrows `region` for the comments at `hits` into its widest block `widest` (as the scan that
// cut the region measured it): the lines before and after the block, which hold the hits outside
// it, and the statements of the block that hold hits, each narrowed the same way in turn. The
// statements are those of a nested scan of the block's lines, which measures their widest blocks
// as it goes; the bytes that those scans read are taken from `bytes_left`.
void narrow_for_comments(std::string_view text, JsDialect dialect, const ParseRegion& region,
                         const std::optional<BlockLines>& widest, std::span<const std::size_t> hits,
                         std::vector<ParseRegion>& out, std::size_t level, std::size_t& bytes_left) {
  if (!widest || level >= kMostNarrowingLevels) return out.push_back(region);
  const ParseRegion header{region.start,      widest->first_line, region.start_row,
                           widest->first_row, std::nullopt,       std::nullopt};
  const ParseRegion footer{widest->last_line, region.end, widest->last_row, region.end_row, std::nullopt, std::nullopt};
  const std::span<const std::size_t> inside = hits_within(hits, widest->first_line, widest->last_line);
  if (inside.empty()) {
    out.push_back(header);
    return out.push_back(footer);
  }
  if (!take_steps(bytes_left, widest->last_line - widest->first_line)) return out.push_back(region);
  const RegionScan inner = js_regions(text, widest->first_line, widest->last_line, widest->first_row, true, dialect);
  const auto holding = regions_holding(inner.regions, inside);
  if (inner.suspect || !holding) return out.push_back(region);
  out.push_back(header);
  for (const std::size_t index : *holding) {
    narrow_for_comments(text, dialect, inner.regions[index], widest_block_of(inner, index), inside, out, level + 1,
                        bytes_left);
  }
  out.push_back(footer);
}

// A definition's body: its first statement (the header), then the statements that hold hits,
// each a definition narrowed the same way in turn.
void narrow_python(const PythonLines& lines, const ParseRegion& region, std::span<const std::size_t> hits,
                   std::vector<ParseRegion>& out, std::size_t level, std::size_t& steps_left) {
  const std::span<const std::size_t> considered = hits_within(hits, region.start, region.end);
  if (!region.block_indent || considered.empty() || level >= kMostNarrowingLevels) return out.push_back(region);
  const RegionScan inner = lines.statements(region, *region.block_indent);
  if (inner.suspect || inner.regions.size() < 2 || !take_steps(steps_left, inner.regions.size())) {
    return out.push_back(region);
  }
  const std::span<const ParseRegion> statements = std::span<const ParseRegion>(inner.regions).subspan(1);
  const auto holding = regions_holding(statements, considered);
  if (!holding) return out.push_back(region);
  out.push_back(inner.regions.front());
  for (const std::size_t index : *holding) {
    narrow_python(lines, statements[index], considered, out, level + 1, steps_left);
  }
}

// The regions that narrowing one kept region gives (the region itself when it stays whole).
// Each level of narrowing looks into the blocks of the level above; the region is read once for
// all of them, so narrowing reads each kept region once more whatever the depth of its blocks,
// and never more than the text's length over the whole file; the steps of the levels are
// bounded by the region's size as well.
void narrow_kept_region(std::string_view text, SupportLang lang, const ParseRegion& region,
                        std::span<const std::size_t> hits, std::vector<ParseRegion>& out) {
  if (hits_within(hits, region.start, region.end).empty()) return out.push_back(region);
  std::size_t steps_left = kNarrowingStepsPerByte * (region.end - region.start);
  if (is_js_family(lang)) {
    const JsBlocks blocks(text, region.start, region.end, region.start_row, hits, js_dialect(lang));
    if (blocks.suspect()) return out.push_back(region);
    return narrow_js(blocks, region, hits, out, 0, steps_left);
  }
  if (lang == SupportLang::Python && region.block_indent) {
    return narrow_python(PythonLines(text, region.start, region.end, region.start_row), region, hits, out, 0,
                         steps_left);
  }
  out.push_back(region);
}

// The top-level regions of the text, or none when the text is to be parsed whole: the grammars
// end a string or a comment at a NUL byte, as at the end of the text, and read on from there as
// they can, where the scanners read on in the string, so a text that holds one is parsed whole.
// It is rare, and finding none costs a fraction of a scan.
std::optional<RegionScan> top_level_regions(std::string_view text, SupportLang lang) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  RegionScan scan = is_js_family(lang) ? js_regions(text, 0, text.size(), 0, false, js_dialect(lang))
                                       : python_regions(text, 0, text.size(), 0, 0);
  if (scan.suspect) return std::nullopt;
  return scan;
}

// The indices of the regions (in text order) that hold one of `hits` (ascending), each once.
std::vector<std::size_t> regions_with_hits(std::span<const ParseRegion> regions, std::span<const std::size_t> hits) {
  std::vector<std::size_t> kept;
  std::size_t cursor = 0;
  for (const std::size_t hit : hits) {
    while (cursor < regions.size() && regions[cursor].end <= hit) ++cursor;
    if (cursor == regions.size()) break;
    if (kept.empty() || kept.back() != cursor) kept.push_back(cursor);
  }
  return kept;
}

// The choice of `narrowed`, merged where they touch and joined where their number would cost more
// than the text between them: too large when they cover more than 80 % of the text.
RegionChoice finish_choice(std::string_view text, std::span<const ParseRegion> narrowed) {
  RegionChoice choice;
  choice.regions = join_regions_for_parse(merge_touching_regions(narrowed), kRegionParseWeight);
  if (choice.regions.empty()) return choice;
  for (const ParseRegion& region : choice.regions) choice.total += region.end - region.start;
  choice.outcome = 5 * choice.total > 4 * text.size() ? RegionChoice::Outcome::TooLarge
                                                      : RegionChoice::Outcome::Regions;
  return choice;
}

RegionChoice suspect_choice() { return RegionChoice{RegionChoice::Outcome::Suspect, {}, 0}; }

}  // namespace

bool has_regions(SupportLang lang) { return is_js_family(lang) || lang == SupportLang::Python; }

RegionChoice choose_regions(std::string_view text, SupportLang lang, std::span<const std::size_t> hits,
                            bool narrowing_allowed) {
  const std::optional<RegionScan> scan = top_level_regions(text, lang);
  if (!scan) return suspect_choice();
  std::vector<ParseRegion> narrowed;
  for (const std::size_t index : regions_with_hits(scan->regions, hits)) {
    if (narrowing_allowed) {
      narrow_kept_region(text, lang, scan->regions[index], hits, narrowed);
    } else {
      narrowed.push_back(scan->regions[index]);
    }
  }
  return finish_choice(text, narrowed);
}

RegionChoice choose_comment_regions(std::string_view text, SupportLang lang, std::span<const std::size_t> hits) {
  if (!is_js_family(lang)) return suspect_choice();
  const std::optional<RegionScan> scan = top_level_regions(text, lang);
  if (!scan) return suspect_choice();
  const std::vector<ParseRegion>& regions = scan->regions;
  std::vector<bool> kept(regions.size(), false);
  for (const std::size_t index : regions_with_hits(regions, hits)) kept[index] = true;
  // A statement that a declaration's end let begin with anything (a "(", a "/", a "<"...) is
  // parsed after that declaration, as in the text: after another statement that ends in an
  // expression the grammar could read it as going on with that expression.
  for (std::size_t i = regions.size(); i-- > 1;) {
    if (kept[i] && !begins_with_statement_word(text, regions[i].start)) kept[i - 1] = true;
  }
  std::vector<ParseRegion> narrowed;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (!kept[i]) continue;
    std::size_t bytes_left = kCommentScanBytesPerByte * (regions[i].end - regions[i].start);
    narrow_for_comments(text, js_dialect(lang), regions[i], widest_block_of(*scan, i), hits, narrowed, 0, bytes_left);
  }
  return finish_choice(text, narrowed);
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
