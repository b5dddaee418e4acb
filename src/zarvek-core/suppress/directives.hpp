// Reading the suppression directives of one comment: "zarvek: ignore[...]" and
// "zarvek: ignore-file[...]" with an optional reason after "--", "noqa:" codes in Python files,
// and "norvel-ignore:" lists when the run honours them; and the problems of a broken
// "zarvek:" directive. All offsets are byte offsets into the document's text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-core/suppress/suppression_context.hpp"

namespace zarvek_core {

enum class DirectiveKind { Ignore, Noqa, NorvelIgnore };

// One rule named in a directive.
struct DirectiveRule {
  std::string text{};  // as written: a rule id, a code or an alias
  std::size_t start = 0;
  std::size_t end = 0;
  std::optional<std::string> canonical{};  // the rule's id; none when no rule bears the name
  bool external = false;                   // a name of another tool (never suppresses, never reported)
  bool used = false;                       // a finding was suppressed through this name

  bool operator==(const DirectiveRule&) const = default;
};

// The parser fills kind, rules, start, end, file_level and has_reason; applying the
// directives fills each rule's canonical, external and used, and the directive's line and
// own_line.
struct SuppressionDirective {
  DirectiveKind kind = DirectiveKind::Ignore;
  std::vector<DirectiveRule> rules{};  // in written order, never empty
  std::uint64_t line = 0;              // 1-based line of `start`
  std::size_t start = 0;               // the first byte of the marker
  std::size_t end = 0;
  bool file_level = false;  // "ignore-file"
  bool own_line = false;    // only a comment opener stands before it on its line
  bool has_reason = false;  // a non-empty reason follows "--"

  bool operator==(const SuppressionDirective&) const = default;
};

enum class MalformedKind { MissingList, EmptyList, UnclosedList, UnknownVerb };

// A "zarvek:" comment that is not a valid directive, with the byte range of the problem.
struct MalformedDirective {
  MalformedKind kind = MalformedKind::MissingList;
  std::string verb{};  // UnknownVerb only
  std::size_t start = 0;
  std::size_t end = 0;

  // The sentence of the "invalid-suppression" finding.
  std::string message() const;

  bool operator==(const MalformedDirective&) const = default;
};

using ParsedDirective = std::variant<SuppressionDirective, MalformedDirective>;

// A text that begins a directive, and the kind of directive it begins.
struct DirectiveMarker {
  std::string_view text;
  DirectiveKind kind = DirectiveKind::Ignore;
};

// The markers that begin a directive in a comment: "zarvek:"; "noqa" and "NOQA" in a Python
// file; "norvel-ignore" when the run honours it. A comment without one holds no directive.
class DirectiveMarkers {
 public:
  DirectiveMarkers(bool python, const SuppressionContext& context);
  std::span<const DirectiveMarker> all() const { return std::span<const DirectiveMarker>(markers_).first(count_); }
  // Their texts, for a search of the whole text.
  std::span<const std::string_view> texts() const { return std::span<const std::string_view>(texts_).first(count_); }

 private:
  std::array<DirectiveMarker, 4> markers_{};
  std::array<std::string_view, 4> texts_{};
  std::size_t count_ = 0;
};

// The offset of the first byte at or after `from` that is neither a space nor a tab, or the
// text's length.
std::size_t skip_blanks(std::string_view text, std::size_t from);

// The names in text[from, to), separated by runs of space, tab, carriage return and comma,
// each with its range shifted by `base`.
std::vector<DirectiveRule> split_rule_ids(std::string_view text, std::size_t from, std::size_t to, std::size_t base);

// Reads the bracketed list of the "zarvek:" directive whose marker starts at `marker` and
// whose "[" is at `bracket` (both indices into `comment`, which lies at `base` in the
// document); appends a directive or a problem to `out`; returns where the directive pass
// goes on inside the comment.
std::size_t parse_directive_list(std::string_view comment, std::size_t marker, std::size_t bracket, bool file_level,
                                 std::size_t base, std::vector<ParsedDirective>& out);

// The directives and problems of one comment of `text`, in the order of their markers.
// `python`: the document is a Python file, where "noqa" and "NOQA" count.
std::vector<ParsedDirective> directives_of_comment(std::string_view text, ByteRange comment, bool python,
                                                   const SuppressionContext& context);

}  // namespace zarvek_core
