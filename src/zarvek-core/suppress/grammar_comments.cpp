// The comments of a JavaScript-family file from the grammar's parse of the whole file.
#include "zarvek-core/suppress/grammar_comments.hpp"

#include <cstring>
#include <optional>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"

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

CommentSpans slash_file_comment_spans(std::string_view path, platform::Utf8View text, const KnownParse& known) {
  const auto language = norvel_language::support_lang_from_path(path);
  if (!language || !norvel_language::has_grammar(*language)) return slash_comment_spans(text.str());
  if (known.tree != nullptr && known.tree->language == *language && known.tree->root.text() == text.str()) {
    return tree_comment_spans(*known.tree);
  }
  if (known.stopped) return slash_comment_spans(text.str());
  const auto parsed = zarvek_norvel::parse_source(*language, text, {});
  if (!parsed) return slash_comment_spans(text.str());
  return tree_comment_spans(*parsed);
}

}  // namespace zarvek_core
