// The comments of a JavaScript-family file from the grammar's parse around its markers, or of the
// whole file.
#include "zarvek-core/suppress/grammar_comments.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"
#include "zarvek-norvel/region_choice.hpp"

namespace zarvek_core {

namespace {

// Where a comment that runs to the end of its line ends: at the first LF, CR, U+2028 or U+2029
// from `from` on, or at `end`.
std::size_t line_terminator_at_or_before(std::string_view text, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return i;
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9
    if (c == '\xE2' && i + 2 < end && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      return i;
    }
  }
  return end;
}

// The text of a comment node without its opener and closer; none for a node of another kind.
std::optional<ByteRange> comment_text(std::string_view kind, std::string_view text, std::size_t start,
                                      std::size_t end) {
  const std::string_view node = text.substr(start, end - start);
  if (kind == "comment") {
    if (node.starts_with("//")) return ByteRange{start + 2, line_terminator_at_or_before(text, start + 2, end)};
    if (node.starts_with("/*")) {
      const std::size_t close = node.size() >= 4 && node.ends_with("*/") ? end - 2 : end;
      return ByteRange{start + 2, close};
    }
    return std::nullopt;
  }
  // The grammar's HTML-like comment ends only at LF, U+2028 and U+2029, and its hash-bang line
  // only at LF: the language ends both at a CR too.
  if (kind == "html_comment") {
    const std::size_t opener = node.starts_with("<!--") ? 4 : node.starts_with("-->") ? 3 : 0;
    if (opener == 0) return std::nullopt;
    return ByteRange{start + opener, line_terminator_at_or_before(text, start + opener, end)};
  }
  if (kind == "hash_bang_line" && node.starts_with("#!")) {
    return ByteRange{start + 2, line_terminator_at_or_before(text, start + 2, end)};
  }
  return std::nullopt;
}

// Where the markers occur in the text, ascending, each offset once.
std::vector<std::size_t> marker_offsets(std::string_view text, std::span<const std::string_view> markers) {
  std::vector<std::size_t> offsets;
  for (const std::string_view marker : markers) {
    if (marker.empty()) continue;
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
      offsets.push_back(at);
    }
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

bool holds_line_feed(std::string_view text, std::size_t start, std::size_t end) {
  return std::memchr(text.data() + start, '\n', end - start) != nullptr;
}

}  // namespace

CommentSpans tree_comment_spans(const zarvek_norvel::ParsedSource& parsed) {
  CommentSpans spans;
  const std::string_view text = parsed.root.text();
  const norvel_core::Node root = parsed.root.root();
  norvel_core::TreeCursor cursor(root);
  // per node on the way down from the root, whether it is a template literal; and how many are
  std::vector<bool> templates_above;
  std::size_t open_templates = 0;
  for (;;) {
    const norvel_core::Node node = cursor.current();
    const std::string_view kind = node.kind();
    const bool is_template = kind == "template_string";
    if (is_template) {
      // a template nested in another's substitution is not recorded
      if (open_templates == 0 && holds_line_feed(text, node.start_byte(), node.end_byte())) {
        spans.strings.push_back(ByteRange{node.start_byte(), node.end_byte()});
      }
    } else if (const auto comment = comment_text(kind, text, node.start_byte(), node.end_byte())) {
      spans.comments.push_back(*comment);
    }
    if (cursor.goto_first_child()) {
      templates_above.push_back(is_template);
      if (is_template) ++open_templates;
      continue;
    }
    while (!cursor.goto_next_sibling()) {
      if (!cursor.goto_parent()) return spans;
      if (templates_above.back()) --open_templates;
      templates_above.pop_back();
    }
  }
}

namespace {

// The comments and templates of the regions (in text order, not touching), from a parse of their
// texts joined in order, each placed back at its offset in the text. Every region begins at a
// line start, where its text begins a line of the joined text too, so the grammar reads the
// joined texts as the regions of the text given as its included ranges; and only the regions are
// copied for the parse, not the whole text. None when the parse is stopped or not clean, or when
// a comment or template would run from one region into the next.
std::optional<CommentSpans> joined_regions_spans(norvel_language::SupportLang language, std::string_view text,
                                                 std::span<const zarvek_norvel::ParseRegion> regions) {
  std::string joined;
  std::vector<std::size_t> joined_starts;  // where each region begins in the joined text
  for (const zarvek_norvel::ParseRegion& region : regions) {
    joined_starts.push_back(joined.size());
    joined.append(text.substr(region.start, region.end - region.start));
  }
  const std::optional<platform::Utf8View> view = platform::Utf8View::validate(joined);
  if (!view) return std::nullopt;
  const auto parsed = zarvek_norvel::parse_source(language, *view, {});
  if (!parsed || parsed->root.root().has_error()) return std::nullopt;
  const CommentSpans read = tree_comment_spans(*parsed);
  const auto placed = [&](const std::vector<ByteRange>& ranges, std::vector<ByteRange>& out) {
    for (const ByteRange& range : ranges) {
      const std::size_t index =
          static_cast<std::size_t>(std::upper_bound(joined_starts.begin(), joined_starts.end(), range.start) -
                                   joined_starts.begin()) -
          1;
      const zarvek_norvel::ParseRegion& region = regions[index];
      if (range.end - joined_starts[index] > region.end - region.start) return false;
      out.push_back(ByteRange{region.start + (range.start - joined_starts[index]),
                              region.start + (range.end - joined_starts[index])});
    }
    return true;
  };
  CommentSpans spans;
  if (!placed(read.comments, spans.comments) || !placed(read.strings, spans.strings)) return std::nullopt;
  return spans;
}

}  // namespace

CommentSpans slash_file_comment_spans(std::string_view path, platform::Utf8View text, const KnownParse& known,
                                      std::span<const std::string_view> markers, CommentParse* parse) {
  CommentParse local;
  CommentParse& took = parse != nullptr ? *parse : local;
  took = CommentParse{};
  const std::vector<std::size_t> wanted = marker_offsets(text.str(), markers);
  if (wanted.empty()) return {};
  const auto language = norvel_language::support_lang_from_path(path);
  if (!language || !norvel_language::has_grammar(*language)) return slash_comment_spans(text.str());
  const bool known_of_text = known.tree != nullptr && known.tree->language == *language &&
                             known.tree->root.text() == text.str();
  if (known_of_text && !known.tree->root.root().has_error()) return tree_comment_spans(*known.tree);

  try {
    const zarvek_norvel::RegionChoice choice = zarvek_norvel::choose_comment_regions(text.str(), *language, wanted);
    if (choice.outcome == zarvek_norvel::RegionChoice::Outcome::Regions) {
      took.bytes += choice.total;
      if (auto spans = joined_regions_spans(*language, text.str(), choice.regions)) {
        took.regions = true;
        return std::move(*spans);
      }
    }
  } catch (const std::bad_alloc&) {
    // the scan or the joining of the regions was refused memory: the whole parse answers alone
  }
  if (known_of_text) return tree_comment_spans(*known.tree);
  if (known.stopped) return slash_comment_spans(text.str());
  took.bytes += text.size();
  const auto parsed = zarvek_norvel::parse_source(*language, text, {});
  if (!parsed) {
    took.refused_memory = parsed.error() == norvel_core::ParseError::OutOfMemory;
    return slash_comment_spans(text.str());
  }
  return tree_comment_spans(*parsed);
}

}  // namespace zarvek_core
