// The directive pass over one comment: the markers and where they count, and the grammar of
// each kind of directive.
#include "zarvek-core/suppress/directives.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "platform/text/utf8.hpp"

namespace zarvek_core {

namespace {

// Walks one comment from left to right and turns what it finds into directives or problems. At
// each step the earliest marker that counts is handed to the reader of its kind, which appends at
// most one result and returns the index where the search goes on, past the marker it read, so the
// walk ends. Readers work with indices into the comment and add its offset in the document when
// they store a range. Canonical ids, lines and own-line marks are left for a later pass.
constexpr std::string_view kIgnoreMarker = "zarvek:";
constexpr std::string_view kNorvelMarker = "norvel-ignore";

bool is_name_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

// The hyphen belongs to the word, so "ignore-file" is read whole and not as "ignore" with a tail.
bool is_verb_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// One or more ASCII capitals followed by one or more ASCII digits, as E501 or ZV001.
bool is_code(std::string_view token) {
  std::size_t i = 0;
  while (i < token.size() && token[i] >= 'A' && token[i] <= 'Z') ++i;
  // Both parts are required: "501" stops at i == 0 and "ZV" runs to the end of the token, so
  // neither is a code.
  if (i == 0 || i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  return true;
}

// The first occurrence of `marker` at or after `from` that counts: at the comment's start,
// or after a tab, carriage return, space or "#".
std::size_t find_counting(std::string_view comment, std::string_view marker, std::size_t from) {
  while (true) {
    const std::size_t at = comment.find(marker, from);
    if (at == std::string_view::npos) return at;
    // Must come before the look at the preceding byte, which does not exist at index 0.
    if (at == 0) return at;
    const char before = comment[at - 1];
    if (before == '\t' || before == '\r' || before == ' ' || before == '#') return at;
    // A rejected occurrence is stepped over by one byte: in "xnoqa noqa" the match at 1 follows an
    // "x", and the search from 2 finds the one at 6.
    from = at + 1;
  }
}

// The length of the comment without trailing white space.
std::size_t trimmed_end(std::string_view comment) { return platform::trim_white_space_end(comment).size(); }

// Tells a directive from a broken one and from mere prose. A known verb with a list goes to
// parse_directive_list, and one without is a MissingList problem. Another word counts as a
// mistaken verb when a "[" follows it; otherwise, as in "zarvek: see below", nothing is reported.
std::size_t read_ignore(std::string_view comment, std::size_t marker, std::size_t base,
                        std::vector<ParsedDirective>& out) {
  const std::size_t verb_start = skip_blanks(comment, marker + kIgnoreMarker.size());
  std::size_t verb_end = verb_start;
  while (verb_end < comment.size() && is_verb_byte(comment[verb_end])) ++verb_end;
  const std::string_view verb = comment.substr(verb_start, verb_end - verb_start);
  const std::size_t after_verb = skip_blanks(comment, verb_end);
  const bool has_list = after_verb < comment.size() && comment[after_verb] == '[';
  const bool known = verb == "ignore" || verb == "ignore-file";
  if (known && has_list) return parse_directive_list(comment, marker, after_verb, verb == "ignore-file", base, out);
  if (known) {
    // The range runs from the marker to the end of the verb: "zarvek: ignore foo" at base 0 gives
    // 0 to 14.
    out.push_back(MalformedDirective{MalformedKind::MissingList, {}, base + marker, base + verb_end});
    return verb_end;
  }
  if (!verb.empty() && has_list) {
    out.push_back(MalformedDirective{MalformedKind::UnknownVerb, std::string(verb), base + marker, base + verb_end});
    return verb_end;
  }
  // Going on right after the marker, not after the word, leaves the following text open to the
  // next search.
  return marker + kIgnoreMarker.size();
}

// Collects the codes after "noqa:" that begin with one of the context's prefixes. Without the
// colon there is no directive. Codes with other prefixes are passed over without ending the list,
// so with the sole prefix "ZV", "noqa: E501, ZV001" yields ZV001 alone.
std::size_t read_noqa(std::string_view comment, std::size_t marker, std::size_t marker_size, std::size_t base,
                      const SuppressionContext& context, std::vector<ParsedDirective>& out) {
  const std::size_t colon = skip_blanks(comment, marker + marker_size);
  if (colon >= comment.size() || comment[colon] != ':') return marker + marker_size;
  std::vector<DirectiveRule> rules;
  std::size_t next = comment.size();
  std::size_t i = colon + 1;
  while (true) {
    while (i < comment.size() && is_name_separator(comment[i])) ++i;
    if (i == comment.size()) break;
    const std::size_t token_start = i;
    while (i < comment.size() && !is_name_separator(comment[i])) ++i;
    const std::string_view token = comment.substr(token_start, i - token_start);
    // A reason starts here. The default of next stays, so the rest of the comment is not searched
    // for markers.
    if (token.starts_with("--")) break;
    if (!is_code(token)) {
      // The pass resumes at the word that is no code, since it may be a marker itself: in "noqa:
      // E501 zarvek: ignore[a]" it goes on at 11, where "zarvek:" is then found.
      next = token_start;
      break;
    }
    for (const std::string& prefix : context.noqa_prefixes) {
      if (token.starts_with(prefix)) {
        rules.push_back(DirectiveRule{.text = std::string(token), .start = base + token_start, .end = base + i});
        // One match is enough; going on would record the code twice when two prefixes fit it.
        break;
      }
    }
  }
  if (!rules.empty()) {
    // Read before the rules are moved into the directive, because the move comes first in the
    // initializer below and would leave nothing to take the end from.
    const std::size_t end = rules.back().end;
    out.push_back(SuppressionDirective{DirectiveKind::Noqa, std::move(rules), 0, base + marker, end});
  }
  return next;
}

std::size_t read_norvel_ignore(std::string_view comment, std::size_t marker, std::size_t base,
                               std::vector<ParsedDirective>& out) {
  const std::size_t colon = skip_blanks(comment, marker + kNorvelMarker.size());
  if (colon >= comment.size() || comment[colon] != ':') return marker + kNorvelMarker.size();
  // The list has no closing bracket, so it takes the whole rest of the comment, and no other
  // marker is looked for after it.
  std::vector<DirectiveRule> rules = split_rule_ids(comment, colon + 1, comment.size(), base);
  if (!rules.empty()) {
    out.push_back(SuppressionDirective{DirectiveKind::NorvelIgnore, std::move(rules), 0, base + marker,
                                       base + trimmed_end(comment)});
  }
  return comment.size();
}

}  // namespace

// Only UnknownVerb quotes a word from the document; the other sentences are fixed.
std::string MalformedDirective::message() const {
  switch (kind) {
    case MalformedKind::MissingList: return "Malformed suppression: name the rules, as in `zarvek: ignore[rule-id]`";
    case MalformedKind::EmptyList: return "Malformed suppression: the list of rules is empty";
    case MalformedKind::UnclosedList: return "Malformed suppression: the `[` is never closed";
    case MalformedKind::UnknownVerb:
      return fmt::format("Malformed suppression: `{}` is not a directive, use `ignore[...]` or `ignore-file[...]`",
                         verb);
  }
  return {};
}

std::size_t skip_blanks(std::string_view text, std::size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  // The minimum also covers a start beyond the end. Callers compare the result with the length
  // before they index with it.
  return std::min(from, text.size());
}

// Indices are local to the text and base is added only to the stored ranges: "[a, b]" with from 1,
// to 5 and base 100 gives "a" at 101 to 102 and "b" at 104 to 105. Repeated names are kept. The
// bound to must not exceed the text's length.
std::vector<DirectiveRule> split_rule_ids(std::string_view text, std::size_t from, std::size_t to, std::size_t base) {
  std::vector<DirectiveRule> names;
  std::size_t i = from;
  while (i < to) {
    while (i < to && is_name_separator(text[i])) ++i;
    // Without this, separators at the end of the list would add an empty name.
    if (i == to) break;
    const std::size_t start = i;
    while (i < to && !is_name_separator(text[i])) ++i;
    names.push_back(
        DirectiveRule{.text = std::string(text.substr(start, i - start)), .start = base + start, .end = base + i});
  }
  return names;
}

std::size_t parse_directive_list(std::string_view comment, std::size_t marker, std::size_t bracket, bool file_level,
                                 std::size_t base, std::vector<ParsedDirective>& out) {
  // The first "]" closes the list; brackets do not nest.
  const std::size_t close = comment.find(']', bracket + 1);
  if (close == std::string_view::npos) {
    out.push_back(MalformedDirective{MalformedKind::UnclosedList, {}, base + marker, base + trimmed_end(comment)});
    return comment.size();
  }
  std::vector<DirectiveRule> rules = split_rule_ids(comment, bracket + 1, close, base);
  const std::string_view rest = platform::trim_white_space_start(comment.substr(close + 1));
  const bool reason_follows = rest.starts_with("--");
  if (rules.empty()) {
    out.push_back(MalformedDirective{MalformedKind::EmptyList, {}, base + marker, base + close + 1});
  } else {
    // The range ends just after the "]", so a reason is not part of it.
    SuppressionDirective directive{DirectiveKind::Ignore, std::move(rules), 0, base + marker, base + close + 1};
    directive.file_level = file_level;
    // Bare dashes with only white space after them do not count as a reason, though they still end
    // the pass below.
    directive.has_reason = reason_follows && !platform::trim_white_space(rest.substr(2)).empty();
    out.push_back(std::move(directive));
  }
  // Text after "--" is prose, so a marker quoted in it must not start a directive. Without a
  // reason, a second directive may follow the bracket in the same comment.
  return reason_follows ? comment.size() : close + 1;
}

// Fills the two arrays in step, so that an index means the same marker in both. The four slots are
// just enough for one "zarvek:", two noqa spellings and one "norvel-ignore"; another marker needs
// more room here and in the search arrays of directives_of_comment.
DirectiveMarkers::DirectiveMarkers(bool python, const SuppressionContext& context) {
  const auto add = [&](std::string_view text, DirectiveKind kind) {
    markers_[count_] = DirectiveMarker{text, kind};
    texts_[count_] = text;
    ++count_;
  };
  add(kIgnoreMarker, DirectiveKind::Ignore);
  if (python) {
    add("noqa", DirectiveKind::Noqa);
    add("NOQA", DirectiveKind::Noqa);
  }
  if (context.compat_norvel_ignore) add(kNorvelMarker, DirectiveKind::NorvelIgnore);
}

std::vector<ParsedDirective> directives_of_comment(std::string_view text, ByteRange range, bool python,
                                                   const SuppressionContext& context) {
  const std::string_view comment = text.substr(range.start, range.end - range.start);
  const DirectiveMarkers directive_markers(python, context);
  const std::span<const DirectiveMarker> markers = directive_markers.all();
  const std::size_t marker_count = markers.size();

  // Each marker's first counting occurrence at or after the position it was last searched
  // from stays its answer while it lies at or after `pos`: no part of the comment is searched
  // twice for one marker.
  std::array<std::size_t, 4> found{};
  // Kept apart from the found offsets because their initial 0 is also a valid answer.
  std::array<bool, 4> searched{};
  std::vector<ParsedDirective> out;
  std::size_t pos = 0;
  while (pos < comment.size()) {
    std::size_t best = std::string_view::npos;
    std::size_t winner = 0;
    for (std::size_t k = 0; k < marker_count; ++k) {
      // An answer of npos is final, so a marker missing from the rest of the comment is not
      // searched for again. Another answer is renewed once a reader has moved past it.
      if (!searched[k] || (found[k] != std::string_view::npos && found[k] < pos)) {
        found[k] = find_counting(comment, markers[k].text, pos);
        searched[k] = true;
      }
      if (found[k] < best) {
        best = found[k];
        winner = k;
      }
    }
    if (best == std::string_view::npos) break;
    switch (markers[winner].kind) {
      case DirectiveKind::Ignore: pos = read_ignore(comment, best, range.start, out); break;
      case DirectiveKind::Noqa:
        pos = read_noqa(comment, best, markers[winner].text.size(), range.start, context, out);
        break;
      case DirectiveKind::NorvelIgnore: pos = read_norvel_ignore(comment, best, range.start, out); break;
    }
  }
  return out;
}

}  // namespace zarvek_core
